// The window, the texture table, the loader thread and the frame, on a real
// window under X with software GL; pixels are read back from the back buffer.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/color.h"
#include "base/matrix.h"
#include "base/vector.h"
#include "platform/device.h"
#include "platform/window.h"
#include "platform/x11.h"

namespace {

constexpr uint16_t kWidth = 320;
constexpr uint16_t kHeight = 240;

// Colours as the window shows them; its visual may have no alpha.
struct Rgb {
    // Three one-byte fields in a row, the order glReadPixels writes GL_RGB with GL_UNSIGNED_BYTE,
    // so pixel() reads a single pixel straight into one of these.
    uint8_t r, g, b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

// Lets gtest failure messages show a colour as numbers; the int casts are needed because uint8_t
// would otherwise be streamed as a character.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// Four bytes per texel, in the order make() and the loader test hand them to the texture calls
// through reinterpret_cast.
struct Rgba {
    uint8_t r, g, b, a;
};

const Rgb kWhite = {255, 255, 255};
const Rgb kBlack = {0, 0, 0};
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};

// Drops alpha so a texture's colour can be compared with what pixel() or drawn() reads back.
Rgb rgb(const Rgba& c)
{
    return {c.r, c.g, c.b};
}

// Has the X server keep the window's pixels in storage of its own, where
// they stay when other tests' windows cover it, for as long as the window
// is open. False when the server cannot.
bool keep_own_pixels()
{
    // SDL_GetWMInfo needs the version field filled by SDL_VERSION first; a result of zero or less
    // means no X handles are available, so nothing can be redirected.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0) return false;
    int event_base = 0, error_base = 0;
    Display* display = info.info.x11.display;
    // The Xlib calls go through SDL's own display connection, so they are bracketed by SDL's lock.
    info.info.x11.lock_func();
    const bool kept = XCompositeQueryExtension(display, &event_base, &error_base);
    // With automatic redirection the server renders the window into off-screen storage and still
    // shows it, so shown() can read the window's pixels even under another window.
    if (kept) XCompositeRedirectWindow(display, info.info.x11.wmwindow, CompositeRedirectAutomatic);
    // Waits until the server has handled the redirect, so it is in effect before the test draws
    // anything.
    XSync(display, False);
    info.info.x11.unlock_func();
    return kept;
}

// What the window shows at (x, y) from the top-left, from its own storage,
// once the server has done every request of the window's own connection: a
// swap's image goes through that one, the reading through another.
Rgb shown(int x, int y)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0) return {};
    // The sync on SDL's connection makes the server finish the swap's requests before the separate
    // connection below reads the pixel.
    info.info.x11.lock_func();
    XSync(info.info.x11.display, False);
    info.info.x11.unlock_func();
    // A second connection is opened and closed on each call; it reads a 1 by 1 ZPixmap image at
    // (x, y).
    Display* display = XOpenDisplay(nullptr);
    XImage* image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed read gives 0, which comes back as black.
    const unsigned long value = image ? XGetPixel(image, 0, 0) : 0;
    if (image) XDestroyImage(image);
    XCloseDisplay(display);
    // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; for example
    // 0xFF8000 becomes (255,128,0).
    return {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// Starts at -100, which none of these tests gets as an id, so the loader test's wait cannot match
// before the callback has run. It is atomic because the callback given to queue_texture_load
// writes it while the test thread reads it.
std::atomic<int> lastDone{-100};

// Callback given to the texture calls; it records the id it was called with.
void note_done(int32_t texture)
{
    lastDone = texture;
}

// Each test gets a freshly opened window and texture table, and TearDown closes both.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        trellis::x11_prepare_threads();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Output printed while the window opens is kept in opening_output, so the first test can
        // check that it is empty.
        testing::internal::CaptureStdout();
        // With these flags the first test expects shaders and VBOs and no display lists; the flags
        // the reopening test passes give the opposite.
        const bool opened = trellis::open_window(kWidth, kHeight, false, true, true, false);
        opening_output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened) << opening_output;
    }
    void TearDown() override
    {
        // close_window is called even when a test has already closed the window; the projection
        // test shows that a second close is quiet.
        trellis::close_window();
        SDL_Quit();
    }

    // A texture of one colour; the printed lines go to printed.
    int make(Rgba colour, int replace = -1, uint16_t width = 4, uint16_t height = 4)
    {
        // Widened to size_t before multiplying; with a height of 0 the vector is empty.
        std::vector<Rgba> pixels(size_t(width) * height, colour);
        testing::internal::CaptureStdout();
        const int id = trellis::create_texture(&width, &height, reinterpret_cast<uint8_t*>(pixels.data()), false,
                                               false, false, replace, nullptr);
        // Only the output of the most recent make() is kept, which the power-of-two test compares
        // case by case.
        printed = testing::internal::GetCapturedStdout();
        return id;
    }

    // Draws the texture over the whole window and reads the middle pixel.
    static Rgb drawn(int texture)
    {
        // The orthographic setup spans the window, so the quad covers every pixel and texture
        // coordinates 0 to 1 cover the whole texture; any one-colour texture therefore shows at
        // the middle.
        trellis::set_orthographic(0, 0, kWidth, kHeight);
        // The 2D setup puts y at the top, which flips the quad's winding, so culling is switched
        // off to keep it from being dropped.
        glDisable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
        // Table ids are mapped to GL names here; the tests show a deleted id drawing white, like
        // id 0.
        glBindTexture(GL_TEXTURE_2D, trellis::texture_gl_name(texture));
        // A white vertex colour leaves the texture's colour unchanged under GL's default modulate
        // mode.
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex2i(0, 0);
        glTexCoord2d(1, 0);
        glVertex2i(kWidth, 0);
        glTexCoord2d(1, 1);
        glVertex2i(kWidth, kHeight);
        glTexCoord2d(0, 1);
        glVertex2i(0, kHeight);
        glEnd();
        return pixel(kWidth / 2, kHeight / 2);
    }

    // x, y from the bottom-left, as GL counts.
    static Rgb pixel(int x, int y)
    {
        Rgb colour = {};
        // Rows are packed with no padding, matching the three bytes of Rgb.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, &colour);
        return colour;
    }

    // GL starts the modelview stack at depth 1; the projection tests use this to count pushed
    // matrices.
    static int modelview_depth()
    {
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        return depth;
    }

    std::string opening_output;
    std::string printed;
};

}  // namespace

TEST_F(WindowTest, OpensAtTheAskedSizeWithWhiteTextureZero)
{
    SDL_Surface* screen = SDL_GetVideoSurface();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->w, kWidth);
    EXPECT_EQ(screen->h, kHeight);
    EXPECT_EQ(opening_output, "") << "no warning on a GL 2 context, texture zero is id 0";
    EXPECT_TRUE(trellis::shaders_available());
    EXPECT_TRUE(trellis::vbos_available());
    EXPECT_FALSE(trellis::display_lists_available());
    // Id 0 is the white texture that exists as soon as the window opens.
    EXPECT_EQ(drawn(0), kWhite);
}

TEST_F(WindowTest, TextureIdsAndRefusedDeletes)
{
    EXPECT_EQ(make(kRed), 1);
    EXPECT_EQ(make(kGreen), 2);
    // Appended textures get ids from 1 upward in creation order.
    EXPECT_EQ(drawn(1), rgb(kRed));
    EXPECT_EQ(drawn(2), rgb(kGreen));

    for (int id : {0, -3}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(trellis::delete_texture(id)) << id;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Cannot delete texture 0 or lower\n") << id;
    }
    // Only ids 1 and 2 exist here, so 3 is past the end and is refused without printing.
    EXPECT_FALSE(trellis::delete_texture(3)) << "past the end";
    EXPECT_TRUE(trellis::delete_texture(2));
    EXPECT_FALSE(trellis::delete_texture(2)) << "already white";
    EXPECT_EQ(drawn(2), kWhite) << "a deleted id draws white";
    EXPECT_EQ(drawn(1), rgb(kRed));
    // Id 2 now draws white, yet the next append still gets 3.
    EXPECT_EQ(make(kBlue), 3) << "ids are never reused by append";
}

TEST_F(WindowTest, ReplacingKeepsOnlyIdsInsideTheTable)
{
    ASSERT_EQ(make(kRed), 1);
    ASSERT_EQ(make(kRed), 2);
    const struct {
        int replace;
        int id;
    } cases[] = {{2, 2}, {1, 1}, {0, 3}, {99, 4}, {-5, 5}, {-1, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(make(kGreen, c.replace), c.id) << "replace " << c.replace;
        EXPECT_EQ(drawn(c.id), rgb(kGreen)) << "replace " << c.replace;
    }
    EXPECT_EQ(drawn(0), kWhite) << "texture zero is never replaced";
}

TEST_F(WindowTest, SidesThatAreNoPowerOfTwoWarnButMakeTheTexture)
{
    const struct {
        uint16_t width, height;
        const char* printed;
    } cases[] = {
        {100, 64, "WARNING: Graphic width not a power of 2\n"},
        {64, 3, "WARNING: Graphic height not a power of 2\n"},
        {6, 0, "WARNING: Graphic width not a power of 2\nWARNING: Graphic height not a power of 2\n"},
        {128, 32, ""},
    };
    for (const auto& c : cases) {
        const int id = make(kBlue, -1, c.width, c.height);
        EXPECT_GT(id, 0);
        EXPECT_EQ(printed, c.printed) << c.width << "x" << c.height;
    }
    // Id 1 is the first case's 100 by 64 texture, which draws blue despite its warning.
    EXPECT_EQ(drawn(1), rgb(kBlue));
}

TEST_F(WindowTest, CallbackRunsAndMipmapsWithoutPixelsSkipTheUpload)
{
    uint16_t width = 8, height = 8;
    // No pixels, with mipmaps asked for: an id is still handed out.
    const int id = trellis::create_texture(&width, &height, nullptr, true, true, true, -1, note_done);
    EXPECT_EQ(id, 1);
    // Checked with no wait, so the callback has run before create_texture returns.
    EXPECT_EQ(lastDone, 1);
}

TEST_F(WindowTest, TextureMadeOnTheLoaderThreadDrawsInTheWindowContext)
{
    std::vector<Rgba> pixels(16, kBlue);
    const int id = trellis::queue_texture_load(4, 4, reinterpret_cast<uint8_t*>(pixels.data()), false, false,
                                               false, note_done);
    ASSERT_EQ(id, 1);
    pixels.assign(16, kRed);  // the loader works from its own copy
    // Waits up to 500 times 10 ms, about five seconds, for both the callback and the loader queue
    // to finish.
    for (int wait = 0; wait < 500 && (lastDone != id || trellis::texture_loads_pending()); ++wait) SDL_Delay(10);
    ASSERT_EQ(lastDone, id);
    EXPECT_EQ(drawn(id), rgb(kBlue));
}

TEST_F(WindowTest, EndFrameHandsOutTheCountersAndSwapsFromTheSecondFrameOn)
{
    // Without off-screen storage shown() could read pixels of another window, so the test stops
    // here.
    ASSERT_TRUE(keep_own_pixels()) << "the X server keeps no pixels of a window's own";
    // Each of these five values comes back in the stats field that the checks below name, in this
    // order.
    trellis::device().counters = {3, 12, 4, 1, 2};
    FrameStatistics stats = {};
    // The first frame does not swap: what it drew never reaches the front.
    EXPECT_EQ(drawn(0), kWhite);
    trellis::end_frame(nullptr, &stats);
    EXPECT_EQ(stats.frames, 1);
    EXPECT_EQ(stats.draw_calls, 3);
    EXPECT_EQ(stats.vertices, 12);
    EXPECT_EQ(stats.triangles, 4);
    EXPECT_EQ(stats.vbo_draws, 1);
    EXPECT_EQ(stats.display_list_calls, 2);
    glFinish();
    // glFinish makes GL finish the first frame before the X server is asked what the window shows.
    EXPECT_NE(shown(10, 10), kWhite);
    EXPECT_EQ(pixel(10, 10), kBlack) << "the back buffer is cleared";

    EXPECT_EQ(drawn(0), kWhite);
    trellis::end_frame(nullptr, &stats);
    EXPECT_EQ(stats.frames, 2);
    // The counters handed out by the first end_frame were reset, so no draw is counted for the
    // second frame.
    EXPECT_EQ(stats.draw_calls, 0) << "the counters start again at zero";
    glFinish();
    // The second frame is swapped, so its white quad is now on show.
    EXPECT_EQ(shown(10, 10), kWhite);
}

TEST_F(WindowTest, ProjectionsKeepOnePushedMatrixAndCloseTakesItBack)
{
    EXPECT_EQ(modelview_depth(), 1);
    trellis::set_orthographic(0, 0, kWidth, kHeight);
    trellis::set_orthographic(0, 0, kWidth, kHeight);
    // Two orthographic calls leave only one extra matrix on the stack.
    EXPECT_EQ(modelview_depth(), 2);
    double fov = 45;
    cVector3D position(0, 0, 5);
    cMatrix3D rotation;
    trellis::set_perspective(0, 0, kWidth, kHeight, &fov, &position, &rotation);
    // Switching to perspective replaces the pushed matrix rather than adding one.
    EXPECT_EQ(modelview_depth(), 2);
    trellis::close_window();
    EXPECT_EQ(modelview_depth(), 1);
    trellis::close_window();  // a closed window closes quietly
    EXPECT_EQ(modelview_depth(), 1);
}

TEST_F(WindowTest, OpeningAgainStartsANewTextureTable)
{
    ASSERT_EQ(make(kRed), 1);
    trellis::set_orthographic(0, 0, kWidth, kHeight);
    testing::internal::CaptureStdout();
    // The window opened in SetUp is still open and has a pushed 2D matrix; opening again drops
    // both.
    ASSERT_TRUE(trellis::open_window(160, 120, false, false, false, true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(SDL_GetVideoSurface()->w, 160);
    EXPECT_FALSE(trellis::shaders_available()) << "not wanted";
    EXPECT_TRUE(trellis::display_lists_available());
    EXPECT_EQ(modelview_depth(), 1);
    EXPECT_EQ(make(kGreen), 1) << "the old table went with the old window";
}

TEST_F(WindowTest, TwoDimensionalCoordinatesStartAtTheTopLeft)
{
    trellis::set_viewport(10, 20, 100, 50, kWidth, kHeight, false);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The y offset is counted from the top: 240 - 20 - 50 gives 170 in GL's bottom-left terms.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{10, kHeight - 70, 100, 50}));

    trellis::set_orthographic(0, 0, kWidth, kHeight);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(10, 0);
    glVertex2i(10, 10);
    glVertex2i(0, 10);
    glEnd();
    // GL row 237 is three rows below the top edge, where the quad drawn from (0,0) to (10,10)
    // lies.
    EXPECT_EQ(pixel(2, kHeight - 3), rgb(kRed)) << "near the top-left corner";
    EXPECT_EQ(pixel(2, 2), kBlack) << "not at the bottom";
}

TEST_F(WindowTest, UnprojectingAndProjectingAPointComeBackToIt)
{
    // Near and far planes at 0.5 and 100.
    trellis::set_depth_range(0.5, 100);
    double fov = 60;
    cVector3D position(1, 2, 10);
    cMatrix3D rotation;
    trellis::set_perspective(0, 0, kWidth, kHeight, &fov, &position, &rotation);
    // After the clear every pixel has the far depth, so the points found by unprojecting lie on
    // the far plane.
    glClear(GL_DEPTH_BUFFER_BIT);

    const struct {
        int32_t x, y;
    } cases[] = {{100, 60}, {0, 0}, {319, 239}, {-40, 900}};
    for (const auto& c : cases) {
        cVector2D<int32_t> window(c.x, c.y);
        cVector3D world;
        EXPECT_EQ(trellis::unproject_point(&world, &window), GL_TRUE);
        cVector2D<int32_t> back;
        trellis::project_point(&back, &world);
        EXPECT_NEAR(back.x, c.x, 1) << c.x << "," << c.y;
        EXPECT_NEAR(back.y, c.y, 1) << c.x << "," << c.y;
    }
    // The middle of the window looks straight down -z from the camera.
    cVector2D<int32_t> middle(kWidth / 2, kHeight / 2);
    cVector3D world;
    trellis::unproject_point(&world, &middle);
    EXPECT_NEAR(world.x, 1, 0.1);
    EXPECT_NEAR(world.y, 2, 0.1);
    // The camera stands at z = 10 with the far plane 100 away, so the point lies at -90.
    EXPECT_NEAR(world.z, 10 - 100, 1) << "on the far plane, where the cleared depth lies";
}

TEST_F(WindowTest, ClearColourIgnoresAlphaAndFogWeighsByIt)
{
    cColor colour(0.5f, 0.25f, 1.0f, 0.5f);
    trellis::set_clear_color(&colour);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // Alpha is replaced by 1 and the other channels are kept.
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0.5f, 0.25f, 1.0f, 1.0f}));

    float density = 0.35f, start = 900, end = 1000;
    trellis::set_fog(&colour, &density, &start, &end);
    GLfloat fog[4];
    glGetFloatv(GL_FOG_COLOR, fog);
    // Each channel is multiplied by alpha 0.5: 0.5, 0.25 and 1 become 0.25, 0.125 and 0.5, with
    // alpha set to 1.
    EXPECT_EQ(std::vector<GLfloat>(fog, fog + 4), (std::vector<GLfloat>{0.25f, 0.125f, 0.5f, 1.0f}));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLfloat fog_end = 0;
    glGetFloatv(GL_FOG_END, &fog_end);
    EXPECT_EQ(fog_end, 1000);

    trellis::set_ambient_light(&colour);
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // The ambient colour is weighed the same way as the fog colour.
    EXPECT_EQ(std::vector<GLfloat>(ambient, ambient + 4), (std::vector<GLfloat>{0.25f, 0.125f, 0.5f, 1.0f}));
}

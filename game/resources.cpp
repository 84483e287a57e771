// The game's scene resources: ambient light, the star field texture, the sun,
// the one view the frame draws, the carts, the track's assets, the planet and
// the music tracks.

#include "base/light.h"
#include "base/modules.h"
#include "base/random.h"
#include "base/value_bitmap.h"
#include "game/cart.h"
#include "game/game.h"
#include "game/music.h"
#include "game/planet.h"
#include "game/track.h"

// The star field is a 1024 by 1024 RGBA texture with 512 stars.
static const int kStarFieldSize = 1024;
static const int kStarCount = 512;

// Each channel falls between 0.65 and 1 of full brightness. A unit draw of 0 gives 165, and values
// near 1 approach 255.
static uint8_t star_channel()
{
    const float channel = float(__mRandom_unit()) * 0.35f + 0.65f;
    return uint8_t(channel * 255);
}

// Stars may share a pixel. The pixel index is width * x + y, so x picks the row.
static int make_star_field(graphics_interface* graphics)
{
    cBitmap stars;
    stars.width = kStarFieldSize;
    stars.height = kStarFieldSize;
    // The value-initialised buffer leaves every pixel without a star at zero, alpha included.
    stars.pixels = new uint8_t[size_t(kStarFieldSize) * kStarFieldSize * 4]();
    for (int i = 0; i < kStarCount; ++i) {
        const uint8_t r = star_channel();
        const uint8_t g = star_channel();
        const uint8_t b = star_channel();
        // Each star takes five generator draws in a fixed order: three colours, then x, then y.
        const int x = __mRandom_rand() % kStarFieldSize;
        const int y = __mRandom_rand() % kStarFieldSize;
        uint8_t* pixel = stars.pixels + (size_t(stars.width) * x + y) * 4;
        pixel[0] = r;
        pixel[1] = g;
        pixel[2] = b;
        pixel[3] = 255;
    }
    return graphics->create_texture(&stars.width, &stars.height, stars.pixels, true, false, false, -1, nullptr);
}

// The sun is a white light pointing along (1,1,0) normalised, with a cutoff of 180, constant
// attenuation 1 and no falloff.
static cLight* make_sun()
{
    cLight* sun = new cLight;
    sun->diffuse = cColor(1, 1, 1, 1);
    sun->specular = cColor(1, 1, 1, 1);
    sun->ambient = cColor(1, 1, 1, 1);
    sun->position = cVector3D(0, 0, 0);
    sun->direction = cVector3D(1, 1, 0).normalized();
    sun->spot_cutoff = 180;
    sun->spot_exponent = 0;
    sun->constant_attenuation = 1;
    sun->linear_attenuation = 0;
    sun->quadratic_attenuation = 0;
    sun->intensity = 1;
    return sun;
}

static cUserView* make_race_view()
{
    modGraphics* graphics = __mGraphics_instance();
    return new cUserView(cVector2D<int32_t>(0, 0), 0.15f, 3000.0f, 4000.0f, 45.0f,
                         cVector2D<int32_t>(graphics->window_width, graphics->window_height), cColor(0, 0, 0, 1),
                         cVector3D(0, 0, 0), cMatrix3D());
}

// The ambient light and the star texture are set only when the graphics interface table exists;
// without it, star_texture keeps its old value.
void cGame::load_game_resources()
{
    graphics_interface* graphics = __mGraphics_instance()->interface_table;
    if (graphics) {
        cColor ambient(0.1f, 0.1f, 0.1f, 1.0f);
        graphics->set_ambient_light(&ambient);
        star_texture = uint32_t(make_star_field(graphics));
    }
    lights.insert(make_sun());
    views.insert(make_race_view());
    load_carts(dont_load_textures);
    load_track_assets(dont_load_textures);
    load_planet(dont_load_textures);
    world = new czrOrbling;
    load_music_tracks(this);
}

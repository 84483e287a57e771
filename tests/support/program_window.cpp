/*
 * Copies the built program into a scratch folder, forks and runs it there with its output in a
 * file, and then works its window from the test's side: it finds the window over X, moves it,
 * fakes pointer and key input through XTEST, sends the close message and reads pixels back. Each
 * wait polls up to kSteps times, kStepMs apart. Most waits then return false, 0 or -1 rather than
 * throwing, while place_window just returns. The input helpers call XSync after the fake events so
 * the server has them before the next pause.
 */
#include "tests/support/program_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int kStepMs = 20;
// 10000 / 20 gives 500 tries, so the pauses alone add up to ten seconds, plus however long each
// check takes.
constexpr int kSteps = kProgramWaitMs / kStepMs;

void pause_ms(int milliseconds)
{
    usleep(useconds_t(milliseconds) * 1000);
}

// Returning 0 replaces Xlib's default handler, which would end the test process on errors such as
// BadWindow from a window that vanishes mid-search.
int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

// SDL names the process that owns each window; a window without the name
// counts as anyone's.
bool owned_by(Display* display, Window candidate, pid_t owner)
{
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    bool ours = true;
    // Xlib hands format-32 items back as C longs, so the one CARDINAL is read as an unsigned long.
    // A failed read, a wrong type or a missing property leaves ours true.
    if (XGetWindowProperty(display, candidate, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) == Success &&
        data && count == 1)
        ours = *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(owner);
    if (data) XFree(data);
    return ours;
}

Window find_window(Display* display, const std::string& caption, pid_t owner)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are searched, and the first child whose name and owner both
    // match wins.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        // A name that is fetched is freed whether it matches or not.
        if (XFetchName(display, children[i], &name) && name) {
            if (caption == name && owned_by(display, children[i], owner)) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

bool viewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    // IsViewable needs the window and every ancestor to be mapped, so a named but unmapped window
    // is retried by the caller.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

void root_position(Display* display, Window window, int x, int y, int* root_x, int* root_y)
{
    Window child;
    // Turns window-relative coordinates into root coordinates; the child out-parameter is not
    // used.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, root_x, root_y, &child);
}

}  // namespace

ProgramCopy::ProgramCopy(std::initializer_list<const char*> plugins, const std::string& cfg)
{
    // Both folders are made first, because plug-ins and the settings file are written into them.
    make_folder(folder / "plugin");
    make_folder(folder / "local");
    copy_file(std::string(ZR_GAME_DIR) + "/zorblitrally", folder / "zorblitrally");
    copy_file(std::string(ZR_GAME_DIR) + "/libkeelcore.so", folder / "libkeelcore.so");
    for (const char* plugin : plugins)
        copy_file(std::string(ZR_GAME_DIR) + "/plugin/" + plugin, folder / ("plugin/" + std::string(plugin)));
    // Fails if "data" already exists in the folder, which throws.
    if (symlink((std::string(ZR_GAME_DIR) + "/data").c_str(), (folder / "data").c_str()) != 0)
        throw std::runtime_error("cannot link the data into " + folder.path());
    write_file(folder / "local/zorblitrally.cfg", cfg);
}

ProgramCopy::~ProgramCopy()
{
    // A child of -1 means start was never called or failed, or exit_code already reaped it.
    // Reaping here after the kill leaves no zombie behind.
    if (child <= 0) return;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// The program ends with the test however the test ends, killed when the
// thread that started it goes.
void ProgramCopy::start()
{
    // The pid is taken before fork so the child can compare it with getppid. If the test died
    // before prctl took effect, the death signal would never come, so the child exits with 127
    // instead.
    const pid_t test = getpid();
    child = fork();
    if (child < 0) throw std::runtime_error("cannot start the program");
    if (child > 0) return;
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test) _exit(127);
    const std::string log = folder / "output.txt";
    // Working in the copy makes ./zorblitrally and the program's relative paths resolve there.
    // Stdin comes from /dev/null.
    if (chdir(folder.path().c_str()) != 0 || !freopen(log.c_str(), "w", stdout) || !freopen("/dev/null", "r", stdin))
        _exit(127);
    // Stderr goes to the same file as stdout, which is why output() shows both.
    dup2(fileno(stdout), fileno(stderr));
    // execl returns only on failure; _exit then skips the atexit handlers and stdio flushes
    // inherited from the test.
    execl("./zorblitrally", "./zorblitrally", static_cast<char*>(nullptr));
    _exit(127);
}

void ProgramCopy::terminate()
{
    if (child > 0) kill(child, SIGTERM);
}

std::string ProgramCopy::output() const
{
    return read_file(folder / "output.txt");
}

bool ProgramCopy::wait_for_output(const std::string& text) const
{
    for (int step = 0; step < kSteps; ++step) {
        // Rereads the whole file on every step.
        if (output().find(text) != std::string::npos) return true;
        pause_ms(kStepMs);
    }
    return false;
}

int ProgramCopy::exit_code()
{
    // Polls with WNOHANG. Once the child is reaped it is set to -1, so the destructor skips it.
    // Death by a signal also gives -1, the same as a timeout.
    for (int step = 0; step < kSteps && child > 0; ++step) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        pause_ms(kStepMs);
    }
    return -1;
}

Display* open_test_display()
{
    Display* display = XOpenDisplay(nullptr);
    // The handler is process-wide and is set even when XOpenDisplay returns null.
    XSetErrorHandler(ignore_x_error);
    return display;
}

// SDL names its window before the video mode gives it its size.
Window wait_for_window(Display* display, const std::string& caption, pid_t owner)
{
    for (int step = 0; step < kSteps; ++step) {
        const Window found = find_window(display, caption, owner);
        if (found && viewable(display, found)) return found;
        pause_ms(kStepMs);
    }
    return 0;
}

void place_window(Display* display, Window window, int x, int y)
{
    XMoveWindow(display, window, x, y);
    XRaiseWindow(display, window);
    // XSync sends the move and raise, but the window manager may place the window later, so the
    // position is polled. A timeout returns silently.
    XSync(display, False);
    for (int step = 0; step < kSteps; ++step) {
        int at_x = -1, at_y = -1;
        root_position(display, window, 0, 0, &at_x, &at_y);
        if (at_x == x && at_y == y) return;
        pause_ms(kStepMs);
    }
}

// The pointer arrives before the press and the button is held for a few
// frames, as a hand would. It comes from the pixel beside the target: a
// pointer already resting there, from an earlier window, would move nowhere
// and tell a new window nothing.
void click_window(Display* display, Window window, int x, int y)
{
    press_button(display, window, x, y);
    pause_ms(100);
    release_button(display);
}

void press_button(Display* display, Window window, int x, int y)
{
    int root_x = 0, root_y = 0;
    root_position(display, window, x, y, &root_x, &root_y);
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x + 1, root_y, 0);
    XSync(display, False);
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, 0);
    XSync(display, False);
    pause_ms(100);
    // Button 1 goes down at wherever the pointer now is, with no delay.
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
}

void release_button(Display* display)
{
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
}

void press_keys(Display* display, Window window, std::initializer_list<KeySym> keysyms)
{
    // XTEST key events go to the focused window, so focus comes first and gets 100 ms to take
    // hold.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    pause_ms(100);
    for (KeySym keysym : keysyms) XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, 0);
    XSync(display, False);
    pause_ms(200);
    // Keys are released in reverse order, so for {Control_L, q} the q goes up before Control_L.
    for (auto key = std::rbegin(keysyms); key != std::rend(keysyms); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, 0);
    XSync(display, False);
}

void hold_keys(Display* display, Window window, std::initializer_list<KeySym> keysyms)
{
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    pause_ms(100);
    for (KeySym keysym : keysyms) XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, 0);
    XSync(display, False);
}

void release_keys(Display* display, std::initializer_list<KeySym> keysyms)
{
    for (auto key = std::rbegin(keysyms); key != std::rend(keysyms); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, 0);
    XSync(display, False);
}

void ask_window_to_close(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // WM_DELETE_WINDOW goes in l[0] and the timestamp in l[1]. With NoEventMask the event goes to
    // the client that created the window.
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

Rgb window_pixel(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed read gives -1 in each channel.
    if (!image) return Rgb{-1, -1, -1};
    const unsigned long value = XGetPixel(image, 0, 0);
    // The fixed shifts read a 24-bit layout, so a value of 0x12ab34 gives r 0x12, g 0xab and b
    // 0x34.
    const Rgb pixel{int((value & image->red_mask) >> 16), int((value & image->green_mask) >> 8),
                    int(value & image->blue_mask)};
    XDestroyImage(image);
    return pixel;
}

static bool shows(const Rgb& pixel, const Rgb& colour)
{
    // Each channel may differ by up to 3, so (250,0,0) matches (253,2,0) but not (254,0,0).
    return abs(pixel.r - colour.r) <= 3 && abs(pixel.g - colour.g) <= 3 && abs(pixel.b - colour.b) <= 3;
}

// Whether the pixel's showing colour comes to be as wanted before the time is up.
static bool wait_for_shown(Display* display, Window window, int x, int y, const Rgb& colour, bool wanted)
{
    for (int step = 0; step < kSteps; ++step) {
        // With wanted false, this returns true as soon as the pixel stops matching.
        if (shows(window_pixel(display, window, x, y), colour) == wanted) return true;
        pause_ms(kStepMs);
    }
    return false;
}

bool wait_for_pixel(Display* display, Window window, int x, int y, const Rgb& colour)
{
    return wait_for_shown(display, window, x, y, colour, true);
}

bool wait_for_pixel_to_leave(Display* display, Window window, int x, int y, const Rgb& colour)
{
    return wait_for_shown(display, window, x, y, colour, false);
}

// The display goes away under the running program, in the menu and in a
// race: the X library prints its line and ends the program through exit, and
// the static objects destroyed then (shader sets among them) must not reach
// the graphics module, which is gone by then. In the sanitizer build any
// such call is a runtime error printed after the X library's line.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/two_programs.h"
#include "tests/support/timing.h"

namespace {

// An X server of the test's own, so that the test can end it under the
// program without touching anyone else's windows. Xvfb picks the display
// itself (-displayfd): the first whose sockets no other server holds, which
// it then holds, so no other server can take it; it writes the number once
// it takes clients. What it prints goes to a file, for a failure to show,
// and it ends with the test however the test ends.
class OwnXServer {
public:
    OwnXServer()
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        const pid_t parent = getpid();
        server = fork();
        if (server == 0) {
            close(ready[0]);
            if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
            if (!freopen(log().c_str(), "w", stdout) || dup2(fileno(stdout), fileno(stderr)) < 0) _exit(127);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        told = ready[0];
        if (server > 0) display = number_line();
    }
    ~OwnXServer() { end(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    void end()
    {
        if (told >= 0) close(told);
        told = -1;
        if (server <= 0) return;
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = -1;
    }
    // What the server printed, and how it ended if it has.
    std::string printed()
    {
        std::string said = "the X server " + (display.empty() ? std::string("named no display") : "on " + display);
        int status = 0;
        if (server > 0 && waitpid(server, &status, WNOHANG) == server) {
            server = -1;
            said += WIFEXITED(status) ? ", ended with " + std::to_string(WEXITSTATUS(status))
                                      : ", ended by signal " + std::to_string(WTERMSIG(status));
        }
        return said + ", printed:\n" + read_file(log());
    }

    std::string display;  // empty when the server did not start

private:
    std::string log() const { return scratch / "xvfb.txt"; }

    // ":" and the number the server writes, once its whole line has come;
    // empty when it does not come in time. The pipe stays open: the server
    // ends when it cannot write all of its line.
    std::string number_line()
    {
        std::string line;
        const Clock::time_point start = Clock::now();
        pollfd wait = {told, POLLIN, 0};
        while (line.find('\n') == std::string::npos) {
            const int left = kProgramWaitMs - int(seconds_since(start) * 1000);
            char bytes[16];
            const ssize_t count = left > 0 && poll(&wait, 1, left) > 0 ? read(told, bytes, sizeof bytes) : 0;
            if (count <= 0) return "";
            line.append(bytes, size_t(count));
        }
        return ":" + line.substr(0, line.find('\n'));
    }

    ScratchFolder scratch;
    pid_t server = -1;
    int told = -1;  // the pipe's end the server writes its number to
};

// The X library's message on a lost connection: one line when the server
// closed it, two when reading from it failed.
const char* const kXLibraryLines[] = {"X connection to ", "XIO:  fatal IO error ", "      after "};

bool from_x_library(const std::string& line)
{
    return std::any_of(std::begin(kXLibraryLines), std::end(kXLibraryLines),
                       [&line](const char* start) { return line.compare(0, strlen(start), start) == 0; });
}

// The lines printed from the X library's message on that are not part of
// it: none when the program ended with that message.
std::vector<std::string> lines_after_the_x_library(const std::string& output)
{
    const size_t start = std::min(output.find(kXLibraryLines[0]), output.find(kXLibraryLines[1]));
    if (start == std::string::npos) return {"(the X library said nothing)"};
    std::vector<std::string> others;
    std::istringstream lines(output.substr(start));
    for (std::string line; std::getline(lines, line);)
        if (!from_x_library(line)) others.push_back(line);
    return others;
}

// The program hosts and starts a race on its own.
void start_race(Display* display, Window window, const ProgramCopy& program)
{
    ASSERT_TRUE(wait_for_pixel(display, window, kHostGameX - kLeftOfText, kHostGameY, kButtonBlue)) << program.output();
    click_window(display, window, kHostGameX, kHostGameY);
    ASSERT_TRUE(wait_for_pixel(display, window, kStartX - 126, kStartY, kButtonBlue)) << program.output();
    click_window(display, window, kStartX, kStartY);
    ASSERT_TRUE(wait_for_pixel_to_leave(display, window, kStartX - 126, kStartY, kButtonBlue)) << program.output();
}

void stay_in_menu(Display* display, Window window, const ProgramCopy& program)
{
    ASSERT_TRUE(wait_for_pixel(display, window, kHostGameX - kLeftOfText, kHostGameY, kButtonBlue)) << program.output();
}

// A new server on a busy machine may say its number a moment before it
// takes its first client.
Display* open_display_within(int ms)
{
    Display* display = open_test_display();
    for (int waited = 0; !display && waited < ms; waited += 50) {
        usleep(50000);
        display = open_test_display();
    }
    return display;
}

// The system's X, GL and sound libraries keep blocks that a leak check
// reports whenever a windowed program ends, orderly or not; what this test
// looks for are the runtime errors of the program's own code.
void leave_leaks_unchecked()
{
    const char* options = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
}

}  // namespace

TEST(LostDisplay, TheProgramEndsWithTheXLibrarysLineAloneInTheMenuAndInARace)
{
    const struct {
        const char* where;
        void (*reach)(Display*, Window, const ProgramCopy&);
    } cases[] = {
        {"in the menu", stay_in_menu},
        {"in a race", start_race},
    };
    leave_leaks_unchecked();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        OwnXServer server;
        ASSERT_FALSE(server.display.empty()) << server.printed();
        setenv("DISPLAY", server.display.c_str(), 1);
        Display* display = open_display_within(kProgramWaitMs);
        ASSERT_NE(display, nullptr) << server.printed();
        ProgramCopy program({"trellis.so", "wirelink.so", "murmur.so", "meshferry.so"}, k640x480);
        write_file(program / "local/zorblitrally.prf", settings_for("Hosty"));
        program.start();
        const Window window = wait_for_window(display, "zorblitrally", program.pid());
        ASSERT_NE(window, 0u) << program.output() << "\n" << server.printed();
        c.reach(display, window, program);
        ASSERT_FALSE(HasFatalFailure()) << server.printed();
        XCloseDisplay(display);

        server.end();
        EXPECT_EQ(program.exit_code(), 1) << program.output();
        const std::string output = program.output();
        EXPECT_EQ(lines_after_the_x_library(output), std::vector<std::string>()) << output;
        EXPECT_EQ(count_of(output, "runtime error"), 0) << output;
        EXPECT_EQ(count_of(output, "Sanitizer"), 0) << output;
    }
}

// Saves of one file made at once by several programs on a machine busy with
// other work: a program may be stopped at any moment of its save, and
// another's clean-up of leftovers runs meanwhile.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/base/save_support.h"
#include "tests/support/scratch.h"

TEST(FileOpsSaveUnderLoad, SavesOfOneFileByManyProgramsAtOnceAllComplete)
{
    ScratchFolder scratch;
    BusyCores busy(2);
    expect_all_saves_complete(scratch.path(), "zorblitRally.servers", 6, 300);
}

// A test program that crashes or is timed out while it keeps the machine
// busy leaves nothing spinning: its busy processes end with it. They come to
// this test, which stands in for the machine's reaper, once they have ended.
TEST(FileOpsSaveUnderLoad, TheBusyProcessesOfAKilledTestProgramEndWithIt)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t program = fork();
    if (program == 0) {
        BusyCores busy(1);
        if (write(ready[1], "r", 1) == 1) pause();
        _exit(1);
    }
    close(ready[1]);
    char byte = 0;
    pollfd started = {ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&started, 1, 10000), 1);
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);

    const long spinners = sysconf(_SC_NPROCESSORS_ONLN);
    long ended = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (ended < spinners && std::chrono::steady_clock::now() < until) {
        if (waitpid(-1, nullptr, WNOHANG) > 0)
            ++ended;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(ended, spinners) << "busy processes were still running 2 s after their program was killed";
}

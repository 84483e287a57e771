#include "tests/base/save_support.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/fileops.h"
#include "tests/support/scratch.h"

bool save(const std::string& path, const std::string& bytes)
{
    return __mFileOps_replace_file(path, bytes.data(), bytes.size());
}

int exit_code_of(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

pid_t ended_process()
{
    const pid_t id = fork();
    if (id == 0) _exit(0);
    if (id > 0) waitpid(id, nullptr, 0);
    return id;
}

std::string permission_bits(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "";
    char text[8];
    snprintf(text, sizeof text, "%o", unsigned(info.st_mode & 07777));
    return text;
}

void expect_all_saves_complete(const std::string& folder, const std::string& name, int programs, int saves)
{
    const std::string path = folder + "/" + name;
    std::vector<pid_t> children;
    fflush(stdout);
    testing::internal::CaptureStdout();
    for (int program = 0; program < programs; ++program) {
        const pid_t child = fork();
        if (child == 0) {
            bool saved = true;
            for (int i = 0; i < saves; ++i) saved = save(path, "program " + std::to_string(program)) && saved;
            // A failed save's line must reach the test's output.
            fflush(stdout);
            _exit(saved ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) EXPECT_EQ(exit_code_of(child), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string last = read_file(path);
    EXPECT_TRUE(last.size() == strlen("program 0") && last.rfind("program ", 0) == 0) << last;
    EXPECT_FALSE(any_file_ending_in(folder, ".tmp"));
}

BusyCores::BusyCores(int per_core)
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < per_core * (cores > 0 ? cores : 1); ++i) {
        const pid_t child = fork();
        if (child == 0)
            for (volatile unsigned long spin = 0;; spin = spin + 1) {
            }
        if (child > 0) spinners.push_back(child);
    }
}

BusyCores::~BusyCores()
{
    for (pid_t spinner : spinners) kill(spinner, SIGKILL);
    for (pid_t spinner : spinners) waitpid(spinner, nullptr, 0);
}

OpeningWatcher::OpeningWatcher(const std::string& folder, Then then, std::function<bool()> meanwhile)
    : then(then), meanwhile(std::move(meanwhile))
{
    group = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (group < 0) return;
    if (fanotify_mark(group, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0) {
        close(group);
        group = -1;
        return;
    }
    watcher = std::thread([this] { watch(); });
}

std::vector<mode_t> OpeningWatcher::stop()
{
    stopping = true;
    if (watcher.joinable()) watcher.join();
    end_run_if_done(true);
    if (group >= 0) close(group);
    group = -1;
    for (int lock : locked) close(lock);
    locked.clear();
    return seen;
}

void OpeningWatcher::watch()
{
    while (!stopping) {
        end_run_if_done(false);
        pollfd ready = {group, POLLIN, 0};
        if (poll(&ready, 1, 5) <= 0) continue;
        alignas(fanotify_event_metadata) char buffer[4096];
        ssize_t length = read(group, buffer, sizeof buffer);
        for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, length);
             event = FAN_EVENT_NEXT(event, length))
            look_at(event->fd, event->pid);
    }
}

void OpeningWatcher::look_at(int opened, pid_t opener)
{
    struct stat info;
    const bool plain = fstat(opened, &info) == 0 && S_ISREG(info.st_mode);
    if (plain) seen.push_back(info.st_mode & 07777);
    if (then == Then::run_meanwhile && plain && opener == getpid() && held < 0) {
        held = opened;
        running = fork();
        if (running == 0) {
            const bool done = meanwhile();
            fflush(stdout);
            _exit(done ? 0 : 1);
        }
        return;
    }
    respond(opened);
    if (then == Then::lock && flock(opened, LOCK_EX | LOCK_NB) == 0)
        locked.push_back(opened);
    else
        close(opened);
}

void OpeningWatcher::respond(int opened)
{
    const fanotify_response response = {opened, FAN_ALLOW};
    if (write(group, &response, sizeof response) != ssize_t(sizeof response)) ADD_FAILURE() << "an opening stayed held";
}

// The held opening goes on once the run meanwhile has ended.
void OpeningWatcher::end_run_if_done(bool wait)
{
    if (held < 0) return;
    int status = 0;
    if (waitpid(running, &status, wait ? 0 : WNOHANG) != running) return;
    ++ran;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    respond(held);
    close(held);
    held = -1;
}

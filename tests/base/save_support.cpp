/*
 * Helpers for tests that save files, most of them run in forked children that report back only
 * through their exit codes, which exit_code_of reads. Every helper child is made by
 * fork_bound_to_test, so it dies with the thread that made it. Stranger runs an inotify watch in a
 * child that has become another user, and sends one byte per event down a non-blocking pipe that
 * take_news drains on demand. OpeningWatcher answers fanotify permission events on a thread of its
 * own. It records each file's mode bits, then allows the opening, locks the file first, or holds
 * one opening while a forked child runs meanwhile. Construct it, check watching(), do the work,
 * then call stop(); the destructor calls stop too.
 */
#include "tests/base/save_support.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/fileops.h"
#include "tests/support/scratch.h"

bool save(const std::string& path, const std::string& bytes)
{
    // Passes the string's data and size, so bytes after an embedded zero byte are saved too.
    return __mFileOps_replace_file(path, bytes.data(), bytes.size());
}

pid_t fork_bound_to_test()
{
    // Taken before the fork so that the child can compare it with its own getppid afterwards.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0) return child;
    // The parent may have ended before the child asked to end with it. The
    // first process of a new pid namespace sees its parent as number 0.
    const pid_t now = getppid();
    // If the parent ended before prctl ran, the child has already been reparented and the death
    // signal would never come. getppid then names neither the parent nor 0, and the child ends
    // itself with 1.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || (now != parent && now != 0)) _exit(1);
    return 0;
}

int exit_code_of(pid_t child)
{
    int status = 0;
    // A failed fork, given as a negative pid, and a failed wait both read as 1, like an abnormal
    // exit, so callers only compare with 0.
    if (child < 0 || waitpid(child, &status, 0) != child) return 1;
    // A child ended by a signal, such as the SIGKILL of its death signal, counts as 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

pid_t ended_process()
{
    const pid_t id = fork();
    if (id == 0) _exit(0);
    // Reaping the child leaves no zombie under that number; a failed fork returns -1 unwaited.
    if (id > 0) waitpid(id, nullptr, 0);
    return id;
}

std::string permission_bits(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "";
    char text[8];
    // 07777 keeps the set-id, sticky and permission bits and drops the file type: a mode of
    // 0100644 gives "644". Eight bytes hold the four digits at most and the terminator.
    snprintf(text, sizeof text, "%o", unsigned(info.st_mode & 07777));
    return text;
}

std::string test_name_of(const char* words)
{
    std::string name;
    for (const char* c = words; *c; ++c)
        if (isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

bool run_as_first_of_a_pid_namespace(const std::function<bool()>& saving)
{
    // Anything still buffered would otherwise be printed again by each child that flushes its copy
    // of the buffer.
    fflush(stdout);
    const pid_t child = fork_bound_to_test();
    if (child == 0) {
        // unshare does not move the caller into the new namespace, only its next child, so a
        // second fork is needed to get number 1; exit 2 makes the result false.
        if (unshare(CLONE_NEWPID) != 0) _exit(2);
        const pid_t first = fork_bound_to_test();
        if (first == 0) {
            // saving runs only when the process really is number 1; otherwise the result is false.
            const bool saved = getpid() == 1 && saving();
            fflush(stdout);
            _exit(saved ? 0 : 1);
        }
        // The middle process passes on its child's exit code unchanged.
        _exit(exit_code_of(first));
    }
    return exit_code_of(child) == 0;
}

void expect_all_saves_complete(const std::string& folder, const std::string& name, int programs, int saves,
                               Programs where)
{
    const std::string path = folder + "/" + name;
    const auto save_all = [&](int program) {
        bool saved = true;
        // save comes before && so every save is tried even after one has failed.
        for (int i = 0; i < saves; ++i) saved = save(path, "program " + std::to_string(program)) && saved;
        return saved;
    };
    std::vector<pid_t> children;
    fflush(stdout);
    // Children inherit the redirected stdout, so a line printed by a failed save in any child
    // lands in the capture checked below.
    testing::internal::CaptureStdout();
    for (int program = 0; program < programs; ++program) {
        const pid_t child = fork_bound_to_test();
        if (child == 0) {
            const bool saved = where == Programs::in_pid_namespaces
                                   ? run_as_first_of_a_pid_namespace([&] { return save_all(program); })
                                   : save_all(program);
            // A failed save's line must reach the test's output.
            fflush(stdout);
            _exit(saved ? 0 : 1);
        }
        children.push_back(child);
    }
    // Every child is waited for before the output and the file are read, so all saves have ended.
    for (pid_t child : children) EXPECT_EQ(exit_code_of(child), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string last = read_file(path);
    // Each text is nine bytes only while program is below ten, e.g. "program 3"; a cut or
    // lengthened file fails the size or the prefix.
    EXPECT_TRUE(last.size() == strlen("program 0") && last.rfind("program ", 0) == 0) << last;
    EXPECT_FALSE(any_file_ending_in(folder, ".tmp"));
}

bool become(uid_t user, gid_t group, const std::vector<gid_t>& groups)
{
    // setgroups and setgid need the rights that setuid gives up, so they come first; && stops at
    // the first refusal.
    return setgroups(groups.size(), groups.data()) == 0 && setgid(group) == 0 && setuid(user) == 0;
}

bool readable_by(const std::string& path, uid_t user, gid_t group, const std::vector<gid_t>& groups)
{
    const pid_t child = fork_bound_to_test();
    if (child == 0) {
        if (!become(user, group, groups)) _exit(2);
        const int opened = open(path.c_str(), O_RDONLY);
        // _exit closes the descriptor; exit 2 above and 1 here both make readable_by false.
        _exit(opened >= 0 ? 0 : 1);
    }
    return exit_code_of(child) == 0;
}

const char* const kAccessAcl = "system.posix_acl_access";

std::string acl_bytes(std::initializer_list<std::array<uint32_t, 3>> entries)
{
    std::string bytes;
    auto put = [&](uint32_t value, int size) {
        // Low byte first: the version word 2 becomes 02 00 00 00, and each entry adds 2 + 2 + 4
        // bytes.
        for (int i = 0; i < size; ++i) bytes += char(value >> (8 * i));
    };
    put(2, 4);
    for (const auto& entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(entry[2], 4);
    }
    return bytes;
}

std::string access_acl(const std::string& path)
{
    char bytes[1024];
    // getxattr fails both when there is no ACL and when it exceeds the 1024 bytes; either way the
    // result is empty.
    const ssize_t size = getxattr(path.c_str(), kAccessAcl, bytes, sizeof bytes);
    return size < 0 ? std::string() : std::string(bytes, size_t(size));
}

void wait_until_no_save_can_be_about_to_lock()
{
    // Waits on the clock alone, whatever files exist, so every call costs 3.2 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
}

namespace {

bool is_temporary(const std::string& name)
{
    // The name must be longer than the suffix: "a.tmp" counts, ".tmp" alone does not.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Tries to open path until it opens or is gone, for a second at most.
int open_while_it_stands(const std::string& path, bool temporary)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        const int opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        // Returns on success, after a single try for other names, once the file is gone, or at the
        // deadline; any other error is retried for temporary names. O_NONBLOCK keeps a FIFO from
        // blocking the open, and O_NOFOLLOW refuses a symbolic link.
        if (opened >= 0 || !temporary || errno == ENOENT || std::chrono::steady_clock::now() >= until) return opened;
        usleep(100);
    }
}

// The stranger's process: tells 's' for each temporary file seen named and
// 'o' for each opened.
int watch_as_stranger(const std::string& folder, Stranger::Then then, int ready, int told)
{
    const int watcher = inotify_init1(IN_CLOEXEC);
    // Names created in the folder or renamed into it; 1 becomes the child's exit code.
    if (watcher < 0 || inotify_add_watch(watcher, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) return 1;
    // The constructor waits for this byte, so no file is saved before the watch is in place.
    if (write(ready, "r", 1) != 1) return 1;
    std::vector<int> held;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = read(watcher, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the header plus len bytes of padded name.
            at += ssize_t(sizeof *event + event->len);
            // Events without a name, about the folder itself, are skipped.
            if (!event->len) continue;
            const std::string name = event->name;
            // 's' is told before the opening is tried, so a name is counted as seen even when it
            // never opens.
            if (is_temporary(name) && write(told, "s", 1) != 1) return 1;
            const int opened = open_while_it_stands(folder + "/" + name, is_temporary(name));
            if (opened < 0) continue;
            if (is_temporary(name) && write(told, "o", 1) != 1) return 1;
            // A lock is kept only when taken without waiting and while fewer than 500 are held;
            // held descriptors keep their locks until the process is killed.
            if (then == Stranger::Then::lock && flock(opened, LOCK_EX | LOCK_NB) == 0 && held.size() < 500)
                held.push_back(opened);
            else
                close(opened);
        }
    }
}

}  // namespace

Stranger::Stranger(const std::string& folder, Then then, uid_t user, gid_t group, const std::vector<gid_t>& groups)
{
    int ready[2], told_pipe[2];
    // On failure child stays -1 and watching() is false. told is non-blocking so that take_news
    // returns once the pipe is empty.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(told_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    child = fork_bound_to_test();
    if (child == 0) {
        close(ready[0]);
        close(told_pipe[0]);
        _exit(become(user, group, groups) ? watch_as_stranger(folder, then, ready[1], told_pipe[1]) : 1);
    }
    // With its write end closed here, a child that exits before writing makes the poll return at
    // once and the read give 0, so watching_now is false without waiting the full ten seconds.
    close(ready[1]);
    close(told_pipe[1]);
    told = told_pipe[0];
    char byte = 0;
    pollfd started = {ready[0], POLLIN, 0};
    watching_now = poll(&started, 1, 10000) == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
}

Stranger::~Stranger()
{
    // SIGKILL ends the watch loop, which never returns by itself; waitpid then reaps it.
    if (child > 0) kill(child, SIGKILL);
    if (child > 0) waitpid(child, nullptr, 0);
    if (told >= 0) close(told);
}

void Stranger::take_news()
{
    char bytes[4096];
    ssize_t count;
    // Stops when the pipe is empty (read fails) or closed; any byte other than 's' counts as an
    // opening.
    while ((count = read(told, bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < count; ++i) (bytes[i] == 's' ? seen : opened) += 1;
}

int Stranger::temporaries_seen()
{
    take_news();
    return seen;
}

int Stranger::temporaries_opened()
{
    take_news();
    return opened;
}

BusyCores::BusyCores(int per_core)
{
    // A failed or zero sysconf is taken as one core: per_core 2 on 8 cores gives 16 spinners.
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < per_core * (cores > 0 ? cores : 1); ++i) {
        const pid_t child = fork_bound_to_test();
        if (child == 0)
            for (volatile unsigned long spin = 0;; spin = spin + 1) {
            }
        // Failed forks are skipped, so fewer spinners may run.
        if (child > 0) spinners.push_back(child);
    }
}

BusyCores::~BusyCores()
{
    // All are killed before any is waited for, so none spins on while another is reaped.
    for (pid_t spinner : spinners) kill(spinner, SIGKILL);
    for (pid_t spinner : spinners) waitpid(spinner, nullptr, 0);
}

OpeningWatcher::OpeningWatcher(const std::string& folder, Then then, std::function<bool()> meanwhile)
    : then(then), meanwhile(std::move(meanwhile))
{
    // FAN_CLASS_CONTENT allows permission events and fails without the super-user; group then
    // stays -1.
    group = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (group < 0) return;
    // FAN_OPEN_PERM with FAN_EVENT_ON_CHILD makes each opening of a file in the folder wait for
    // this group's answer.
    if (fanotify_mark(group, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0) {
        close(group);
        group = -1;
        return;
    }
    // The thread holds this, so it starts only once the mark has succeeded.
    watcher = std::thread([this] { watch(); });
}

std::vector<mode_t> OpeningWatcher::stop()
{
    stopping = true;
    // The loop polls every 5 ms, so the join returns soon after stopping is set, before seen and
    // held are touched here.
    if (watcher.joinable()) watcher.join();
    // Waits for a meanwhile child still running and lets its held opening go on.
    end_run_if_done(true);
    if (group >= 0) close(group);
    group = -1;
    // Closing the locked descriptors releases the locks taken in look_at.
    for (int lock : locked) close(lock);
    locked.clear();
    return seen;
}

void OpeningWatcher::watch()
{
    while (!stopping) {
        // Checked on every pass, so a finished run frees its held opening within about 5 ms.
        end_run_if_done(false);
        pollfd ready = {group, POLLIN, 0};
        if (poll(&ready, 1, 5) <= 0) continue;
        alignas(fanotify_event_metadata) char buffer[4096];
        // One read may hold several events; FAN_EVENT_OK stops at the end of length, and at once
        // when the read failed with -1.
        ssize_t length = read(group, buffer, sizeof buffer);
        for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, length);
             event = FAN_EVENT_NEXT(event, length))
            look_at(event->fd, event->pid);
    }
}

void OpeningWatcher::look_at(int opened, pid_t opener)
{
    struct stat info;
    // Only regular files are recorded, but every opening is still answered.
    const bool plain = fstat(opened, &info) == 0 && S_ISREG(info.st_mode);
    if (plain) seen.push_back(info.st_mode & 07777);
    // Only this process's openings are held, and one at a time. The meanwhile child has another
    // pid, so its own openings are allowed at once. Returning without an answer keeps the opener
    // waiting until end_run_if_done.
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
    // The lock is taken while the opening is still held, so that the opener
    // can never take it first.
    if (then == Then::lock && flock(opened, LOCK_EX | LOCK_NB) == 0) {
        locked.push_back(opened);
        respond(opened);
        return;
    }
    respond(opened);
    close(opened);
}

void OpeningWatcher::respond(int opened)
{
    const fanotify_response response = {opened, FAN_ALLOW};
    // An answer that is not written leaves the opener waiting.
    if (write(group, &response, sizeof response) != ssize_t(sizeof response)) ADD_FAILURE() << "an opening stayed held";
}

// The held opening goes on once the run meanwhile has ended.
void OpeningWatcher::end_run_if_done(bool wait)
{
    if (held < 0) return;
    int status = 0;
    // Without waiting, a child still running makes waitpid return 0 and nothing changes; stop
    // passes wait so the run is always finished.
    if (waitpid(running, &status, wait ? 0 : WNOHANG) != running) return;
    ++ran;
    // A child killed by a signal or exiting non-zero counts as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    respond(held);
    close(held);
    // With held back at -1, the next opening by this process can be held again.
    held = -1;
}

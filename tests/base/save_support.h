// What the tests of saves share: a save as the settings and the server list
// are saved, a child's exit, a file's permission bits, many programs saving
// one file at once, and a machine kept busy.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

bool save(const std::string& path, const std::string& bytes);
// A child's exit code; 1 when it did not exit normally.
int exit_code_of(pid_t child);
// The number of a process that ran and has ended.
pid_t ended_process();
// In octal, as chmod takes them; empty when nothing is at path.
std::string permission_bits(const std::string& path);
// Forks programs that each save the file of that name in folder saves times,
// all at once, and expects every save of every program to complete without a
// word, the file to hold one program's whole bytes and no temporary file to
// be left.
void expect_all_saves_complete(const std::string& folder, const std::string& name, int programs, int saves);

// Processes that spin on the processor until destroyed, per_core for each
// core the machine has, as a machine busy with other work.
class BusyCores {
public:
    explicit BusyCores(int per_core);
    ~BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<pid_t> spinners;
};

// Every opening of a plain file in a folder, held by the system until the
// watcher has read the file's permission bits: what anyone could open at that
// moment. Then the watcher lets it go on, or first takes the file's lock, as
// the super-user could, and holds it until it stops; or it keeps each opening
// by this process held while a child process runs meanwhile (other openings,
// the child's among them, go on at once). Watching needs the super-user.
class OpeningWatcher {
public:
    enum class Then { allow, lock, run_meanwhile };
    explicit OpeningWatcher(const std::string& folder, Then then = Then::allow, std::function<bool()> meanwhile = {});
    ~OpeningWatcher() { stop(); }
    OpeningWatcher(const OpeningWatcher&) = delete;
    OpeningWatcher& operator=(const OpeningWatcher&) = delete;

    bool watching() const { return group >= 0; }
    // Ends the watch; the permission bits of each file opened, in order.
    std::vector<mode_t> stop();
    // How many times meanwhile ran, and how many of those runs returned false.
    int runs() const { return ran; }
    int failed_runs() const { return failed; }

private:
    void watch();
    void look_at(int opened, pid_t opener);
    void respond(int opened);
    void end_run_if_done(bool wait);

    const Then then;
    const std::function<bool()> meanwhile;
    int group = -1;
    std::atomic<bool> stopping{false};
    std::thread watcher;
    std::vector<mode_t> seen;
    std::vector<int> locked;
    int held = -1;
    pid_t running = -1;
    std::atomic<int> ran{0}, failed{0};
};

// What the tests of saves share: a save as the settings and the server list
// are saved, a child's exit, a file's permission bits, many programs saving
// one file at once, and a machine kept busy.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <string>
#include <thread>
#include <vector>

bool save(const std::string& path, const std::string& bytes);
// fork, but the child is killed when the thread that forked it ends, so
// that no helper process outlives a test that crashes or is timed out.
pid_t fork_bound_to_test();
// A child's exit code; 1 when it did not exit normally.
int exit_code_of(pid_t child);
// The number of a process that ran and has ended.
pid_t ended_process();
// In octal, as chmod takes them; empty when nothing is at path.
std::string permission_bits(const std::string& path);
// A test's name made of words: their letters and digits alone.
std::string test_name_of(const char* words);

// Forks programs that each save the file of that name in folder saves times,
// all at once, and expects every save of every program to complete without a
// word, the file to hold one program's whole bytes and no temporary file to
// be left. In pid namespaces, each program is the first process, number 1,
// of a pid namespace of its own, as in containers that share the folder.
enum class Programs { side_by_side, in_pid_namespaces };
void expect_all_saves_complete(const std::string& folder, const std::string& name, int programs, int saves,
                               Programs where = Programs::side_by_side);
// Runs saving in a child that is number 1 of a pid namespace of its own; its
// result, or false when no such namespace could be made.
bool run_as_first_of_a_pid_namespace(const std::function<bool()>& saving);

// The user and group that the tests' files of another user belong to.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;
// Gives up the super-user's rights for user's, in group and groups alone;
// false when the system refuses.
bool become(uid_t user, gid_t group, const std::vector<gid_t>& groups = {});
// Whether user, in group and groups, may open path for reading, tried in a
// child that is that user.
bool readable_by(const std::string& path, uid_t user, gid_t group, const std::vector<gid_t>& groups = {});

// An access ACL as the system keeps it: a version word, then a tag, the
// permission bits and an id for each entry, in the order of their tags.
std::string acl_bytes(std::initializer_list<std::array<uint32_t, 3>> entries);
// The access ACL of the file at path, as the system keeps it; empty for none.
std::string access_acl(const std::string& path);
extern const char* const kAccessAcl;

// Saves leave alone a temporary file that changed in the last few seconds,
// as one whose save may not have locked it yet: waits until every file made
// so far is older, so that saves take what is left for leftovers.
void wait_until_no_save_can_be_about_to_lock();

// Another user, in group and groups, watching a folder from a process of
// its own, as a stranger who may read the folder would: it opens each file
// named in it at once, a temporary file again and again while it stands
// until one opening succeeds, and then looks or takes the file's lock and
// holds it where it can be had.
class Stranger {
public:
    enum class Then { look, lock };
    Stranger(const std::string& folder, Then then, uid_t user, gid_t group, const std::vector<gid_t>& groups = {});
    ~Stranger();
    Stranger(const Stranger&) = delete;
    Stranger& operator=(const Stranger&) = delete;

    bool watching() const { return watching_now; }
    // How many temporary files it has seen named, and opened, so far.
    int temporaries_seen();
    int temporaries_opened();

private:
    void take_news();

    pid_t child = -1;
    int told = -1;
    int seen = 0, opened = 0;
    bool watching_now = false;
};

// Processes that spin on the processor until destroyed or the test ends,
// per_core for each core the machine has, as a machine busy with other work.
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
// moment. Then the watcher lets it go on, or takes the file's lock first, as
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

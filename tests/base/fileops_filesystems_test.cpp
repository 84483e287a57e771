// Saves on file systems unlike the one the tests run on. This program
// answers some of the calls that keelcore makes as such a file system would:
// without unnamed files, without locks, without modes (every file shows all
// bits), refusing new bits, slow to lock a file or to change its owner, bits
// or ACL, or, as file systems through FUSE do, losing a name for a moment
// while another program renames over it and giving the umask its say before
// a folder's default ACL; every other call goes on to the system. It counts
// what it refused and what it made instead, so each test shows that the way
// it means to test ran. And it saves on real exFAT and bindfs file systems
// through FUSE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <set>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>
#include <thread>

#include "tests/base/save_support.h"
#include "tests/support/scratch.h"

namespace {

// How the stand-in answers; every field as this file system by default.
struct Answers {
    bool unnamed_files = true;
    bool locks = true;
    bool modes = true;
    bool bits_given = true;
    bool late_locks = false;
    bool late_rights = false;
    // A look at a name that is no temporary file's finds nothing one time in
    // four, and so does a look at a file opened by such a name to be looked
    // at (O_PATH), as if another program had just renamed over it.
    bool names_vanish = false;
    // A create takes the umask's bits away before the folder's default ACL
    // is applied.
    bool umask_first = false;
    // The first lock each process takes of a file it writes waits until the
    // test lets it go.
    bool first_lock_held = false;
};

Answers answers;

// What the stand-in refused and what was made instead, in memory that the
// saving programs it forks share.
struct Counts {
    std::atomic<int> unnamed_refused;
    std::atomic<int> named_temporaries;
    std::atomic<int> vanished;
    std::atomic<int> umasked;
    std::atomic<bool> lock_held;
    std::atomic<bool> lock_let_go;
};

Counts* shared_counts()
{
    static Counts* counts = static_cast<Counts*>(
        mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    return counts;
}

constexpr useconds_t kLate = 3000;

bool ends_in_tmp(const char* path)
{
    const size_t length = strlen(path);
    return length > 4 && strcmp(path + length - 4, ".tmp") == 0;
}

bool open_for_writing(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

int with_every_bit(int result, struct stat* info)
{
    if (result == 0 && !answers.modes && S_ISREG(info->st_mode)) info->st_mode |= 0777;
    return result;
}

void late_if_asked()
{
    if (answers.late_rights) usleep(kLate);
}

// What the descriptor's /proc entry names; empty when it names nothing.
std::string name_of_descriptor(int descriptor)
{
    const std::string entry = "/proc/self/fd/" + std::to_string(descriptor);
    char name[4096];
    const ssize_t length = syscall(SYS_readlinkat, AT_FDCWD, entry.c_str(), name, sizeof name);
    return length > 0 ? std::string(name, size_t(length)) : std::string();
}

// Whether a look at path finds nothing this time. A look through /proc at an
// open file is a look at the file's name; temporary files are never renamed
// over, so their names never vanish.
bool vanishes(const char* path)
{
    if (!answers.names_vanish) return false;
    std::string name = path;
    if (name.rfind("/proc/self/fd/", 0) == 0) name = name_of_descriptor(atoi(path + strlen("/proc/self/fd/")));
    if (name.empty() || ends_in_tmp(name.c_str())) return false;
    // Each look's number, mixed as splitmix64 mixes, decides.
    static std::atomic<uint64_t> looks{0};
    uint64_t mixed = (++looks + (uint64_t(getpid()) << 32)) * 0x9E3779B97F4A7C15ull;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    if ((mixed ^ (mixed >> 31)) % 4 != 0) return false;
    ++shared_counts()->vanished;
    errno = ENOENT;
    return true;
}

bool looked_at_only(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && (flags & O_PATH) != 0;
}

mode_t current_umask()
{
    FILE* status = fopen("/proc/self/status", "re");
    unsigned mask = 0;
    char line[256];
    while (status && fgets(line, sizeof line, status) && sscanf(line, "Umask: %o", &mask) != 1) {
    }
    if (status) fclose(status);
    return mode_t(mask);
}

mode_t as_a_create_gives(mode_t mode)
{
    if (!answers.umask_first) return mode;
    ++shared_counts()->umasked;
    return mode & ~current_umask();
}

void hold_first_lock_if_asked(int descriptor)
{
    static bool held_once = false;
    if (!answers.first_lock_held || held_once || !open_for_writing(descriptor)) return;
    held_once = true;
    shared_counts()->lock_held = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shared_counts()->lock_let_go && std::chrono::steady_clock::now() < until) usleep(1000);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    if (!answers.unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
        ++shared_counts()->unnamed_refused;
        errno = EOPNOTSUPP;
        return -1;
    }
    if ((flags & O_PATH) && vanishes(path)) return -1;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) mode = as_a_create_gives(mode);
    const int descriptor = int(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    if (descriptor >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && ends_in_tmp(path))
        ++shared_counts()->named_temporaries;
    return descriptor;
}

extern "C" int flock(int descriptor, int operation)
{
    if (!answers.locks) {
        errno = ENOLCK;
        return -1;
    }
    if (answers.late_locks && open_for_writing(descriptor)) usleep(kLate);
    hold_first_lock_if_asked(descriptor);
    return int(syscall(SYS_flock, descriptor, operation));
}

extern "C" int fstat(int descriptor, struct stat* info)
{
    if (answers.names_vanish && looked_at_only(descriptor) &&
        vanishes(("/proc/self/fd/" + std::to_string(descriptor)).c_str()))
        return -1;
    return with_every_bit(int(syscall(SYS_fstat, descriptor, info)), info);
}

extern "C" int stat(const char* path, struct stat* info)
{
    if (vanishes(path)) return -1;
    return with_every_bit(int(syscall(SYS_newfstatat, AT_FDCWD, path, info, 0)), info);
}

extern "C" int lstat(const char* path, struct stat* info)
{
    if (vanishes(path)) return -1;
    return with_every_bit(int(syscall(SYS_newfstatat, AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW)), info);
}

extern "C" ssize_t getxattr(const char* path, const char* name, void* value, size_t size)
{
    if (vanishes(path)) return -1;
    return syscall(SYS_getxattr, path, name, value, size);
}

extern "C" int fchmod(int descriptor, mode_t bits)
{
    late_if_asked();
    if (!answers.bits_given) {
        errno = EPERM;
        return -1;
    }
    return int(syscall(SYS_fchmod, descriptor, bits));
}

extern "C" int fchown(int descriptor, uid_t owner, gid_t group)
{
    late_if_asked();
    return int(syscall(SYS_fchown, descriptor, owner, group));
}

extern "C" int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags)
{
    late_if_asked();
    return int(syscall(SYS_fsetxattr, descriptor, name, value, size, flags));
}

extern "C" int fremovexattr(int descriptor, const char* name)
{
    late_if_asked();
    return int(syscall(SYS_fremovexattr, descriptor, name));
}

namespace {

// A test's own answers, reset to this file system's at its end, with what
// was counted from nothing.
class Answering {
public:
    explicit Answering(const Answers& asked)
    {
        answers = asked;
        Counts* counts = shared_counts();
        counts->unnamed_refused = 0;
        counts->named_temporaries = 0;
        counts->vanished = 0;
        counts->umasked = 0;
        counts->lock_held = false;
        counts->lock_let_go = false;
    }
    ~Answering()
    {
        answers = Answers();
        shared_counts()->lock_let_go = true;
    }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

    int unnamed_refused() const { return shared_counts()->unnamed_refused; }
    int named_temporaries() const { return shared_counts()->named_temporaries; }
    int vanished() const { return shared_counts()->vanished; }
    int umasked() const { return shared_counts()->umasked; }
    bool lock_held() const { return shared_counts()->lock_held; }
    void let_lock_go() { shared_counts()->lock_let_go = true; }
};

struct FileSystem {
    const char* name;
    bool unnamed_files;
    bool locks;
};

const FileSystem kFileSystems[] = {
    {"this one", true, true},
    {"one without unnamed files", false, true},
    {"one without locks", true, false},
    {"one with neither", false, false},
};

void PrintTo(const FileSystem& file_system, std::ostream* out)
{
    *out << file_system.name;
}

Answers answers_of(const FileSystem& file_system)
{
    Answers asked;
    asked.unnamed_files = file_system.unnamed_files;
    asked.locks = file_system.locks;
    return asked;
}

// Each test ends by showing that the way of making temporary files it meant
// to test ran: named ones only where there are no unnamed files.
class FileOpsOnFileSystems : public ::testing::TestWithParam<FileSystem> {
protected:
    void TearDown() override
    {
        if (IsSkipped()) return;
        if (GetParam().unnamed_files) {
            EXPECT_EQ(answering.named_temporaries(), 0) << "a temporary file was made under its name";
        } else {
            EXPECT_GT(answering.unnamed_refused(), 0) << "no unnamed file was asked for";
            EXPECT_GT(answering.named_temporaries(), 0) << "no temporary file was made under its name";
        }
    }

    Answering answering{answers_of(GetParam())};
    ScratchFolder scratch;
};

std::string file_system_name(const testing::TestParamInfo<FileSystem>& info)
{
    return test_name_of(info.param.name);
}

constexpr uint32_t kUndefined = 0xFFFFFFFF;

}  // namespace

INSTANTIATE_TEST_SUITE_P(Saves, FileOpsOnFileSystems, testing::ValuesIn(kFileSystems), file_system_name);

// Each program's save removes the leftovers of others whose lock is free;
// none takes another's temporary file for one, whether or not it has a name
// or a lock.
TEST_P(FileOpsOnFileSystems, SavesOfOneFileByManyProgramsAtOnceAllComplete)
{
    expect_all_saves_complete(scratch.path(), "zorblitRally.servers", 6, 100);
}

// Our save is held the moment it opens its temporary file while another
// program saves the same file whole, removing what leftovers it finds. Ours
// completes all the same, and at no opening was a temporary file readable by
// the group or others.
TEST_P(FileOpsOnFileSystems, ASaveHeldAsItOpensItsTemporaryFileIsTakenForNoLeftover)
{
    if (geteuid() != 0) GTEST_SKIP() << "holding every opening in a folder needs the super-user";
    const std::string path = scratch / "zorblitrally.prf";
    write_file(path, "old");
    OpeningWatcher watcher(scratch.path(), OpeningWatcher::Then::run_meanwhile, [&] { return save(path, "theirs"); });
    if (!watcher.watching()) GTEST_SKIP() << "this system cannot hold openings for a watcher";
    testing::internal::CaptureStdout();
    const bool saved = save(path, "ours");
    const std::string output = testing::internal::GetCapturedStdout();
    const std::vector<mode_t> seen = watcher.stop();
    EXPECT_TRUE(saved);
    EXPECT_EQ(output, "");
    EXPECT_EQ(watcher.runs(), 1);
    EXPECT_EQ(watcher.failed_runs(), 0);
    EXPECT_EQ(read_file(path), "ours");
    for (mode_t bits : seen) EXPECT_EQ(bits & 077, 0u) << std::oct << bits;
    EXPECT_EQ(permission_bits(path), "644");
    EXPECT_FALSE(any_file_ending_in(scratch.path(), ".tmp"));
}

// A leftover of an ended save is removed only where its lock can be taken:
// where locks are refused, saves go on and leftovers stay.
TEST_P(FileOpsOnFileSystems, LeftoversAreRemovedOnlyWhereLocksAreHad)
{
    const std::string path = scratch / "zorblitrally.prf";
    const std::string leftover = path + "." + std::to_string(ended_process()) + ".tmp";
    write_file(leftover, "cut short");
    wait_until_no_save_can_be_about_to_lock();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(save(path, "new"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(file_exists(leftover), !GetParam().locks);
}

// The new file gets the old one's bits, or the usual mode for a new file,
// however its temporary file was made.
TEST_P(FileOpsOnFileSystems, TheNewFileHasTheOldOnesBits)
{
    const std::string path = scratch / "zorblitrally.prf";
    for (const char* bits : {"600", "640", "664", "755"}) {
        write_file(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode_t(strtoul(bits, nullptr, 8))), 0);
        ASSERT_TRUE(save(path, "new"));
        EXPECT_EQ(permission_bits(path), bits);
    }
    const mode_t previous = umask(027);
    const bool saved = save(scratch / "new.prf", "new");
    umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(permission_bits(scratch / "new.prf"), "640");
}

// In a folder shared by a default ACL, whose others may read nothing, the
// first save of a file gives it the mode and the ACL that a plain create of
// a file there gives.
TEST_P(FileOpsOnFileSystems, AFirstSaveGivesWhatAPlainCreateThereGives)
{
    const std::string folder = scratch / "shared";
    make_folder(folder);
    const std::string inherited = acl_bytes({{0x01, 7, kUndefined},
                                             {0x02, 6, kOtherUser},
                                             {0x04, 5, kUndefined},
                                             {0x10, 7, kUndefined},
                                             {0x20, 0, kUndefined}});
    if (setxattr(folder.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0)
        GTEST_SKIP() << "this file system takes no ACL (" << strerror(errno) << ")";
    const std::string plain = folder + "/plain";
    const int created = open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(created, 0);
    close(created);
    const std::string saved = folder + "/zorblitRally.servers";
    ASSERT_TRUE(save(saved, "new"));
    EXPECT_EQ(permission_bits(saved), permission_bits(plain));
    EXPECT_EQ(permission_bits(saved), "660");
    EXPECT_EQ(access_acl(saved), access_acl(plain));
    EXPECT_FALSE(access_acl(saved).empty());
}

// The program's other threads (a driver's shader cache, say) make files
// while it saves new ones: none of them ever makes one with bits that the
// umask forbids.
TEST_P(FileOpsOnFileSystems, ThreadsMakingFilesWhileNewFilesAreSavedKeepTheirUmask)
{
    const std::string cache = scratch / "cache";
    make_folder(cache);
    const mode_t previous = umask(022);
    std::atomic<bool> saving{true};
    std::atomic<int> made{0}, widened{0};
    std::thread maker([&] {
        for (int i = 0; saving; ++i) {
            const std::string path = cache + "/" + std::to_string(i);
            const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            struct stat info;
            if (descriptor < 0 || fstat(descriptor, &info) != 0) continue;
            if (info.st_mode & 022) ++widened;
            ++made;
            close(descriptor);
            unlink(path.c_str());
        }
    });
    int saved = 0;
    for (int i = 0; i < 500; ++i) saved += save(scratch / ("new" + std::to_string(i) + ".prf"), "new");
    saving = false;
    maker.join();
    umask(previous);
    EXPECT_EQ(saved, 500);
    EXPECT_GT(made, 0);
    EXPECT_EQ(widened, 0) << "of " << made << " files made";
}

// On a file system such as exFAT, with neither unnamed files nor modes, every
// temporary file is made under its name and shows every bit, so nothing but
// its age and its lock tells a file being made from a leftover. Six programs
// save one file at once, each locking its file 3 ms after making it: every
// save completes.
TEST(FileOpsWithoutUnnamedFilesOrModes, SavesOfOneFileByManyProgramsLockingLateAllComplete)
{
    Answers asked;
    asked.unnamed_files = false;
    asked.modes = false;
    asked.late_locks = true;
    Answering answering(asked);
    ScratchFolder scratch;
    expect_all_saves_complete(scratch.path(), "zorblitRally.servers", 6, 300);
    EXPECT_GT(answering.named_temporaries(), 0);
}

// Where there are no unnamed files, a member of the file's group whom its ACL
// refuses keeps trying to open every temporary file while it stands, and each
// change of its owner, bits or ACL comes 3 ms late: the member never opens
// one, and the ACL is the same after.
TEST(FileOpsWithoutUnnamedFiles, AMemberOfTheGroupWhomTheAclRefusesNeverOpensATemporaryFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "being another user needs the super-user";
    constexpr uid_t kMember = 4321;
    constexpr gid_t kGroup = 4321;
    Answers asked;
    asked.unnamed_files = false;
    asked.late_rights = true;
    Answering answering(asked);
    ScratchFolder scratch;
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    const std::string path = scratch / "zorblitrally.prf";
    write_file(path, "old");
    ASSERT_EQ(chown(path.c_str(), 0, kGroup), 0);
    const std::string acl = acl_bytes({{0x01, 6, kUndefined},
                                       {0x02, 0, kMember},
                                       {0x04, 4, kUndefined},
                                       {0x10, 4, kUndefined},
                                       {0x20, 0, kUndefined}});
    if (setxattr(path.c_str(), kAccessAcl, acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "this file system takes no ACL (" << strerror(errno) << ")";
    const std::string set = access_acl(path);
    Stranger member(scratch.path(), Stranger::Then::look, kMember, kGroup, {kGroup});
    ASSERT_TRUE(member.watching());
    int saved = 0;
    for (int i = 0; i < 100; ++i) saved += save(path, "save " + std::to_string(i));
    EXPECT_EQ(saved, 100);
    EXPECT_GT(member.temporaries_seen(), 0) << "the member never saw a temporary file";
    EXPECT_EQ(member.temporaries_opened(), 0);
    EXPECT_EQ(access_acl(path), set);
    EXPECT_EQ(permission_bits(path), "640");
    EXPECT_GT(answering.named_temporaries(), 0);
}

namespace {

constexpr long kFuseMagic = 0x65735546;

bool is_fuse_mount(const std::string& folder)
{
    struct statfs info;
    return statfs(folder.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

// A loop device over image, open as *held, that detaches itself once
// nobody holds it open; its path, or empty with the reason in *why.
std::string attach_loop_device(const std::string& image, int* held, std::string* why)
{
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    std::string device;
    for (int attempt = 0; attempt < 10 && device.empty() && control >= 0 && backing >= 0; ++attempt) {
        const int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) break;
        const std::string path = "/dev/loop" + std::to_string(number);
        const int loop = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0) break;
        loop_config config = {};
        config.fd = uint32_t(backing);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        // Another program may take the same free device first.
        if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
            device = path;
            *held = loop;
        } else {
            close(loop);
        }
    }
    if (device.empty()) *why = std::string("no loop device (") + strerror(errno) + ")";
    if (control >= 0) close(control);
    if (backing >= 0) close(backing);
    return device;
}

// Gives this test process a mount namespace of its own, whose mounts go
// when it ends; false, with the reason in *why, when it cannot have one.
bool own_mount_namespace(std::string* why)
{
    if (unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) return true;
    *why = std::string("no mount namespace of its own (") + strerror(errno) + ")";
    return false;
}

// A FUSE file system's process, kept in the foreground as this test's child,
// and the mount it makes: both end with the test, however it ends.
class FuseDaemon {
public:
    FuseDaemon() = default;
    ~FuseDaemon()
    {
        if (daemon <= 0) return;
        umount2(mount_point.c_str(), MNT_DETACH);
        kill(daemon, SIGTERM);
        waitpid(daemon, nullptr, 0);
    }
    FuseDaemon(const FuseDaemon&) = delete;
    FuseDaemon& operator=(const FuseDaemon&) = delete;

    // Runs the program with its arguments and waits until it has mounted at
    // folder; the reason in *why when it does not.
    bool start(const std::vector<std::string>& command, const std::string& folder, std::string* why)
    {
        mount_point = folder;
        daemon = fork_bound_to_test();
        if (daemon == 0) {
            const int nothing = open("/dev/null", O_WRONLY);
            dup2(nothing, STDOUT_FILENO);
            dup2(nothing, STDERR_FILENO);
            std::vector<char*> arguments;
            for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
            arguments.push_back(nullptr);
            execvp(arguments[0], arguments.data());
            _exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (!is_fuse_mount(mount_point)) {
            if (waitpid(daemon, &status, WNOHANG) == daemon) {
                daemon = -1;
                *why = command[0] + " ended with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
                return false;
            }
            if (std::chrono::steady_clock::now() >= until) {
                *why = command[0] + " mounted nothing";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    std::string mount_point;
    pid_t daemon = -1;
};

// An exFAT file system in an image in folder, on a loop device, mounted
// through FUSE in a mount namespace of this test's own. However the test
// ends, nothing stays: its FUSE process ends with it, the namespace with
// them, the mount with the namespace and the loop device with the mount.
class ExfatMount {
public:
    explicit ExfatMount(const ScratchFolder& folder) : mount_point(folder / "exfat")
    {
        if (!own_mount_namespace(&why)) return;
        const std::string image = folder / "exfat.img";
        write_file(image, "");
        make_folder(mount_point);
        if (truncate(image.c_str(), 64 << 20) != 0) {
            why = "no room for an image";
            return;
        }
        const ProcessResult made = run_process("mkfs.exfat " + image + " 2>&1");
        if (made.exit_code != 0) {
            why = "mkfs.exfat failed: " + made.output;
            return;
        }
        int held = -1;
        const std::string device = attach_loop_device(image, &held, &why);
        if (device.empty()) return;
        // Held until the FUSE process holds it too; its debugging keeps it in
        // the foreground.
        daemon.start({"mount.exfat-fuse", "-d", device, mount_point}, mount_point, &why);
        close(held);
    }

    bool mounted() const { return why.empty(); }
    const std::string& why_not() const { return why; }
    const std::string& folder() const { return mount_point; }

private:
    const std::string mount_point;
    std::string why;
    FuseDaemon daemon;
};

// A folder of this file system seen through bindfs, in a mount namespace of
// this test's own, with every answer about a name or a file asked of bindfs
// anew (no cache): as there, a name can show nothing for a moment while
// another program renames over it, and a create takes the umask's bits away
// before the folder's default ACL applies.
class BindfsMount {
public:
    explicit BindfsMount(const ScratchFolder& folder) : mount_point(folder / "bindfs")
    {
        if (!own_mount_namespace(&why)) return;
        const std::string backing = folder / "backing";
        make_folder(backing);
        make_folder(mount_point);
        daemon.start({"bindfs", "-f", "-o", "attr_timeout=0,entry_timeout=0", backing, mount_point}, mount_point,
                     &why);
    }

    bool mounted() const { return why.empty(); }
    const std::string& why_not() const { return why; }
    const std::string& folder() const { return mount_point; }

private:
    const std::string mount_point;
    std::string why;
    FuseDaemon daemon;
};

}  // namespace

// The same six programs on a real exFAT file system, through FUSE.
TEST(FileOpsOnExfat, SavesOfOneFileByManyProgramsLockingLateAllComplete)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs the super-user";
    ScratchFolder scratch;
    ExfatMount exfat(scratch);
    if (!exfat.mounted()) GTEST_SKIP() << "this machine cannot mount exFAT through FUSE: " << exfat.why_not();
    Answers asked;
    asked.late_locks = true;
    Answering answering(asked);
    expect_all_saves_complete(exfat.folder(), "zorblitRally.servers", 6, 300);
    EXPECT_GT(answering.named_temporaries(), 0);
}

namespace {

// Where saves meet what file systems through FUSE do: the stand-in, with and
// without unnamed files, and a real bindfs.
struct ThroughFuse {
    const char* name;
    bool unnamed_files;
    bool bindfs;
};

const ThroughFuse kThroughFuse[] = {
    {"a stand in", true, false},
    {"a stand in without unnamed files", false, false},
    {"bindfs", true, true},
};

void PrintTo(const ThroughFuse& where, std::ostream* out)
{
    *out << where.name;
}

std::string through_fuse_name(const testing::TestParamInfo<ThroughFuse>& info)
{
    return test_name_of(info.param.name);
}

Answers answers_through(const ThroughFuse& where)
{
    Answers asked;
    asked.unnamed_files = where.unnamed_files;
    asked.umask_first = !where.bindfs;
    return asked;
}

// The stand-in's names vanish only while programs save, so that what the
// test itself looks at afterwards is there; each test shows that the
// stand-in's way ran.
class FileOpsThroughFuse : public ::testing::TestWithParam<ThroughFuse> {
protected:
    void SetUp() override
    {
        if (!GetParam().bindfs) {
            where = scratch.path();
            return;
        }
        if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs the super-user";
        bindfs = std::make_unique<BindfsMount>(scratch);
        if (!bindfs->mounted()) GTEST_SKIP() << "this machine cannot mount bindfs: " << bindfs->why_not();
        where = bindfs->folder();
    }

    void TearDown() override
    {
        if (IsSkipped() || GetParam().bindfs) return;
        if (names_vanished) {
            EXPECT_GT(answering.vanished(), 0) << "no name ever vanished";
        }
        if (umask_used) {
            EXPECT_GT(answering.umasked(), 0) << "no create took the umask first";
        }
    }

    // Programs that save the file called name at once, each saves times,
    // all of whose saves complete.
    void save_at_once(const std::string& name, int programs, int saves)
    {
        answers.names_vanish = !GetParam().bindfs;
        names_vanished = answers.names_vanish;
        expect_all_saves_complete(where, name, programs, saves);
        answers.names_vanish = false;
    }

    Answering answering{answers_through(GetParam())};
    ScratchFolder scratch;
    std::unique_ptr<BindfsMount> bindfs;
    std::string where;
    bool names_vanished = false;
    bool umask_used = false;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Saves, FileOpsThroughFuse, testing::ValuesIn(kThroughFuse), through_fuse_name);

// A player shares the settings with one other user by an ACL (640, that user
// r--, group and others nothing), and two programs save them at once: while
// one renames its file over the name, the other never takes the moment the
// name shows nothing for a file without an ACL, or for no file at all.
TEST_P(FileOpsThroughFuse, AFilesAclAndModeOutlastManySavesByTwoProgramsAtOnce)
{
    const std::string path = where + "/zorblitrally.prf";
    write_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string acl = acl_bytes({{0x01, 6, kUndefined},
                                       {0x02, 4, kOtherUser},
                                       {0x04, 0, kUndefined},
                                       {0x10, 4, kUndefined},
                                       {0x20, 0, kUndefined}});
    if (setxattr(path.c_str(), kAccessAcl, acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "this file system takes no ACL (" << strerror(errno) << ")";
    const std::string set = access_acl(path);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        save_at_once("zorblitrally.prf", 2, 100);
        EXPECT_EQ(access_acl(path), set);
        EXPECT_EQ(permission_bits(path), "640");
    }
}

// A private file saved by two programs at once, under a umask that would let
// everyone read a new file: looked at every millisecond meanwhile, it never
// shows more than its owner's bits.
TEST_P(FileOpsThroughFuse, APrivateFileNeverShowsMoreBitsWhileTwoProgramsSaveIt)
{
    const std::string path = where + "/zorblitRally.servers";
    write_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const mode_t previous = umask(022);
    // The watcher is a process of its own: the saving programs are forked
    // from this one, which so holds no lock that another thread took.
    auto* seen = static_cast<std::atomic<bool>*>(
        mmap(nullptr, 01000 * sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(seen, MAP_FAILED);
    const pid_t watcher = fork_bound_to_test();
    if (watcher == 0) {
        for (;;) {
            struct stat status;
            if (stat(path.c_str(), &status) == 0) seen[status.st_mode & 0777] = true;
            usleep(1000);
        }
    }
    save_at_once("zorblitRally.servers", 2, 300);
    kill(watcher, SIGKILL);
    waitpid(watcher, nullptr, 0);
    umask(previous);
    std::set<mode_t> modes;
    for (mode_t mode = 0; mode < 01000; ++mode)
        if (seen[mode]) modes.insert(mode);
    munmap(seen, 01000 * sizeof(std::atomic<bool>));
    EXPECT_EQ(modes, std::set<mode_t>{0600});
}

// There a create weighs the umask before the folder's default ACL, as a
// plain create on this file system does not: a first save gives no class
// and no entry more than a plain create in the same folder gives, with a
// default ACL that lets others write, or the group read under umask 077.
TEST_P(FileOpsThroughFuse, AFirstSaveGivesNobodyMoreThanAPlainCreateThere)
{
    const struct {
        const char* name;
        std::string inherited;
        mode_t umask;
    } cases[] = {
        {"others may write", acl_bytes({{0x01, 6, kUndefined}, {0x04, 4, kUndefined}, {0x20, 6, kUndefined}}), 022},
        {"the group may read", acl_bytes({{0x01, 6, kUndefined}, {0x04, 4, kUndefined}, {0x20, 0, kUndefined}}), 077},
        {"a named user may write",
         acl_bytes({{0x01, 6, kUndefined},
                    {0x02, 6, kOtherUser},
                    {0x04, 4, kUndefined},
                    {0x10, 6, kUndefined},
                    {0x20, 0, kUndefined}}),
         077},
    };
    umask_used = !GetParam().bindfs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = where + "/" + test_name_of(c.name);
        make_folder(folder);
        if (setxattr(folder.c_str(), "system.posix_acl_default", c.inherited.data(), c.inherited.size(), 0) != 0)
            GTEST_SKIP() << "this file system takes no default ACL (" << strerror(errno) << ")";
        const mode_t previous = umask(c.umask);
        const std::string plain = folder + "/plain";
        const int created = open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const std::string saved = folder + "/zorblitRally.servers";
        const bool saved_whole = save(saved, "new");
        umask(previous);
        ASSERT_GE(created, 0);
        close(created);
        ASSERT_TRUE(saved_whole);
        EXPECT_EQ(permission_bits(saved), permission_bits(plain));
        EXPECT_EQ(access_acl(saved), access_acl(plain));
        EXPECT_FALSE(any_file_ending_in(folder, ".tmp"));
    }
}

// Where there are no unnamed files, a save stopped between making its file
// and locking it, longer than a clean-up waits for a new file to be locked:
// another save takes its file for a leftover and removes it meanwhile. Once
// it goes on, it finds its file gone from its name and makes another, and
// completes.
TEST(FileOpsWithoutUnnamedFiles, ASaveStoppedPastTheWaitForItsLockStillCompletes)
{
    Answers asked;
    asked.unnamed_files = false;
    asked.first_lock_held = true;
    Answering answering(asked);
    ScratchFolder scratch;
    const std::string path = scratch / "zorblitRally.servers";
    write_file(path, "old");
    fflush(stdout);
    testing::internal::CaptureStdout();
    const pid_t held = fork_bound_to_test();
    if (held == 0) {
        const bool saved = save(path, "the held save's");
        fflush(stdout);
        _exit(saved ? 0 : 1);
    }
    answers.first_lock_held = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answering.lock_held() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(answering.lock_held());
    ASSERT_TRUE(any_file_ending_in(scratch.path(), ".tmp"));
    wait_until_no_save_can_be_about_to_lock();
    EXPECT_TRUE(save(path, "ours"));
    EXPECT_FALSE(any_file_ending_in(scratch.path(), ".tmp")) << "the held save's file was not taken for a leftover";
    answering.let_lock_go();
    EXPECT_EQ(exit_code_of(held), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(read_file(path), "the held save's");
    EXPECT_FALSE(any_file_ending_in(scratch.path(), ".tmp"));
}

// Where no bits can be given, no save stands over a file that its owner
// cannot read and write, unless the old file had those very bits: the new
// file keeps the bits it was made with, by which its owner may read and
// write it, or the save fails in one line and the old file stays as it was.
// A folder whose default ACL lets the owner only read a new file makes the
// temporary file so.
TEST_P(FileOpsOnFileSystems, WhereNoBitsCanBeGivenTheOwnerCanStillReadAndWriteTheFile)
{
    const std::string read_only = scratch / "read only";
    make_folder(read_only);
    const std::string inherited = acl_bytes({{0x01, 4, kUndefined}, {0x04, 4, kUndefined}, {0x20, 4, kUndefined}});
    const bool takes_acl =
        setxattr(read_only.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0) == 0;
    answers.bits_given = false;
    const struct {
        std::string folder;
        mode_t bits;
        bool saved;
        const char* bits_after;
    } cases[] = {
        {scratch.path(), 0644, true, "600"}, {scratch.path(), 0600, true, "600"}, {scratch.path(), 0400, true, "600"},
        {scratch.path(), 0, true, "600"},    {read_only, 0644, false, "644"},     {read_only, 0600, false, "600"},
        {read_only, 0, false, "0"},          {read_only, 0400, true, "400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder << " " << std::oct << c.bits);
        if (c.folder == read_only && !takes_acl) continue;
        const std::string path = c.folder + "/zorblitrally.prf";
        write_file(path, "old");
        ASSERT_EQ(chmod(path.c_str(), c.bits), 0);
        testing::internal::CaptureStdout();
        const bool saved = save(path, "new");
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(read_file(path), c.saved ? "new" : "old");
        EXPECT_EQ(permission_bits(path), c.bits_after);
        EXPECT_EQ(output, c.saved ? "" : "ERROR: Couldn't open file for write " + path + " (Operation not permitted)\n");
        EXPECT_FALSE(any_file_ending_in(c.folder, ".tmp"));
        chmod(path.c_str(), 0600);
        remove(path.c_str());
    }
}

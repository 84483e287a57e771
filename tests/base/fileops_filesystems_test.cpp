// Saves on file systems unlike the one the tests run on. This program
// answers some of the calls that keelcore makes as such a file system would:
// without unnamed files, without locks, without modes (every file shows all
// bits), refusing new bits, or slow to lock a file or to change its owner,
// bits or ACL; every other call goes on to the system. It counts what it
// refused and what it made instead, so each test shows that the way it
// means to test ran. And it saves on a real exFAT file system through FUSE.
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
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <string>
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
};

Answers answers;

// What the stand-in refused and what was made instead, in memory that the
// saving programs it forks share.
struct Counts {
    std::atomic<int> unnamed_refused;
    std::atomic<int> named_temporaries;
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
    return int(syscall(SYS_flock, descriptor, operation));
}

extern "C" int fstat(int descriptor, struct stat* info)
{
    return with_every_bit(int(syscall(SYS_fstat, descriptor, info)), info);
}

extern "C" int stat(const char* path, struct stat* info)
{
    return with_every_bit(int(syscall(SYS_newfstatat, AT_FDCWD, path, info, 0)), info);
}

extern "C" int lstat(const char* path, struct stat* info)
{
    return with_every_bit(int(syscall(SYS_newfstatat, AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW)), info);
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
        shared_counts()->unnamed_refused = 0;
        shared_counts()->named_temporaries = 0;
    }
    ~Answering() { answers = Answers(); }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

    int unnamed_refused() const { return shared_counts()->unnamed_refused; }
    int named_temporaries() const { return shared_counts()->named_temporaries; }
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

// Where no bits can be given, no save stands over a file that its owner
// cannot read and write: it keeps bits its owner may read and write by, or it
// fails in one line and the old file stays.
TEST_P(FileOpsOnFileSystems, WhereNoBitsCanBeGivenTheOwnerCanStillReadAndWriteTheFile)
{
    answers.bits_given = false;
    const std::string path = scratch / "zorblitrally.prf";
    for (mode_t bits : {0644, 0600, 0400, 0}) {
        SCOPED_TRACE(testing::Message() << std::oct << bits);
        write_file(path, "old");
        ASSERT_EQ(chmod(path.c_str(), bits), 0);
        testing::internal::CaptureStdout();
        const bool saved = save(path, "new");
        const std::string output = testing::internal::GetCapturedStdout();
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        if (saved) {
            EXPECT_EQ(output, "");
            EXPECT_EQ(info.st_mode & 0600, 0600u) << std::oct << info.st_mode;
            EXPECT_EQ(read_file(path), "new");
        } else {
            EXPECT_EQ(output.rfind("ERROR: Couldn't open file for write " + path + " (", 0), 0u) << output;
            EXPECT_EQ(count_of(output, "\n"), 1) << output;
            EXPECT_EQ(info.st_mode & 0777, bits);
        }
        chmod(path.c_str(), 0600);
    }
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

// An exFAT file system in an image in folder, on a loop device, mounted
// through FUSE in a mount namespace of this test's own. However the test
// ends, nothing stays: its FUSE process ends with it, the namespace with
// them, the mount with the namespace and the loop device with the mount.
class ExfatMount {
public:
    explicit ExfatMount(const ScratchFolder& folder) : mount_point(folder / "exfat")
    {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = std::string("no mount namespace of its own (") + strerror(errno) + ")";
            return;
        }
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
        // Held until the FUSE process holds it too.
        start_fuse(device);
        close(held);
    }
    ~ExfatMount()
    {
        if (daemon <= 0) return;
        umount2(mount_point.c_str(), MNT_DETACH);
        kill(daemon, SIGTERM);
        waitpid(daemon, nullptr, 0);
    }
    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;

    bool mounted() const { return why.empty(); }
    const std::string& why_not() const { return why; }
    const std::string& folder() const { return mount_point; }

private:
    void start_fuse(const std::string& device)
    {
        daemon = fork_bound_to_test();
        if (daemon == 0) {
            const int nothing = open("/dev/null", O_WRONLY);
            dup2(nothing, STDOUT_FILENO);
            dup2(nothing, STDERR_FILENO);
            // Its debugging keeps it in the foreground, as this test's child.
            execlp("mount.exfat-fuse", "mount.exfat-fuse", "-d", device.c_str(), mount_point.c_str(), nullptr);
            _exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (!is_fuse_mount(mount_point)) {
            if (waitpid(daemon, &status, WNOHANG) == daemon) {
                daemon = -1;
                why = "mount.exfat-fuse ended with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                why = "mount.exfat-fuse mounted nothing";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const std::string mount_point;
    pid_t daemon = -1;
    std::string why;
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

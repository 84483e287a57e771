// Saves on file systems unlike the one the tests run on: this program
// answers the open and flock calls that keelcore makes, as a file system
// without unnamed files, or without locks, would answer them, and passes
// every other call on to the system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <set>
#include <string>

#include "tests/base/save_support.h"
#include "tests/support/scratch.h"

namespace {

bool unnamed_files = true;
bool locks = true;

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
    if (!unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" int flock(int descriptor, int operation)
{
    if (!locks) {
        errno = ENOLCK;
        return -1;
    }
    return int(syscall(SYS_flock, descriptor, operation));
}

namespace {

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

class FileOpsOnFileSystems : public ::testing::TestWithParam<FileSystem> {
protected:
    void SetUp() override
    {
        unnamed_files = GetParam().unnamed_files;
        locks = GetParam().locks;
    }
    void TearDown() override
    {
        unnamed_files = true;
        locks = true;
    }

    ScratchFolder scratch;
};

std::string test_name(const testing::TestParamInfo<FileSystem>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Saves, FileOpsOnFileSystems, testing::ValuesIn(kFileSystems), test_name);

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

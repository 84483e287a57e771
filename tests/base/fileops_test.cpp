#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/fileops.h"
#include "tests/base/save_support.h"
#include "tests/support/scratch.h"
#include "tests/support/size_limit.h"
#include "tests/support/timing.h"

namespace {

// Takes the names of a listing in order and frees the nodes as callers must.
std::vector<std::string> take_names(FileNameNode* node)
{
    std::vector<std::string> names;
    while (node) {
        FileNameNode* next = node->next;
        names.push_back(node->name);
        delete[] node->name;
        delete node;
        node = next;
    }
    return names;
}

using Names = std::vector<std::string>;

// The paths of the files in folder whose names end in ".tmp".
std::set<std::string> temporaries_in(const std::string& folder)
{
    std::set<std::string> temporaries;
    for (const std::string& name : take_names(__mFileOps_collect_files(folder.c_str(), ".tmp")))
        temporaries.insert(folder + "/" + name);
    return temporaries;
}

// A folder holding files with assorted endings and two sub-folders, one of
// which carries a plug-in ending itself.
class FileOpsListing : public ::testing::Test {
protected:
    FileOpsListing()
    {
        for (const char* name : {"b.so", "Z.so", "c.SO", "a.dll", "x.DLL", "so", "readme", "lib.so.txt"})
            write_file(scratch / name, "x");
        make_folder(scratch / "sub");
        make_folder(scratch / "plug.so");
    }
    Names list(const char* extensions) { return take_names(__mFileOps_collect_files(scratch.path().c_str(), extensions)); }

    ScratchFolder scratch;
};

// The existence test as a user without rights to the file sees it: in a child
// that gives up the super-user's rights when the test has them.
bool exists_for_an_unprivileged_user(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        _exit(__mFileOps_file_exists(path.c_str()) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not drop the super-user's rights";
    return WEXITSTATUS(status) == 0;
}

// Runs a path splitter into a heap buffer of exactly size bytes, so a write
// past the bound is caught by the address checker.
std::string split(void (*splitter)(char*, const char*), const std::string& path, size_t size)
{
    std::unique_ptr<char[]> out(new char[size]);
    memset(out.get(), 'x', size);
    splitter(out.get(), path.c_str());
    return std::string(out.get(), strnlen(out.get(), size));
}

}  // namespace

TEST(FileOpsExtension, NeedsMoreThanOneCharacterBeforeACaseSensitiveEnding)
{
    struct Case {
        const char* name;
        const char* extension;
        bool matches;
    } cases[] = {
        {"a.dll", ".dll", false},  {"ab.dll", ".dll", true},  {"AB.DLL", ".dll", false},
        {".dll", ".dll", false},   {"dll", ".dll", false},    {"ab.dl", ".dll", false},
        {"model.jmf", ".jmf", true}, {"ab.dllx", ".dll", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(__mFileOps_check_for_extension(c.name, c.extension), c.matches) << c.name << " " << c.extension;
}

TEST_F(FileOpsListing, FiltersByEndingWithoutRegardToCase)
{
    struct Case {
        const char* extensions;
        Names expected;
    } cases[] = {
        // Sorted by name with case folded: a before Z.
        {".so", {"b.so", "c.SO", "Z.so"}},
        {".dll", {"a.dll", "x.DLL"}},
        {".dll;;.so", {"a.dll", "b.so", "c.SO", "x.DLL", "Z.so"}},
        {";.dll;", {"a.dll", "x.DLL"}},
        {".*", {"a.dll", "b.so", "c.SO", "lib.so.txt", "readme", "so", "x.DLL", "Z.so"}},
        // No entries: only folders, "." and ".." included.
        {"", {".", "..", "plug.so", "sub"}},
        {";;", {".", "..", "plug.so", "sub"}},
        {".txt;.none", {"lib.so.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(list(c.extensions), c.expected) << '"' << c.extensions << '"';
}

TEST_F(FileOpsListing, AcceptsEitherSeparatorAndDoubledSlashes)
{
    write_file(scratch / "sub/inner.so", "x");
    const std::string variants[] = {scratch / "sub", scratch.path() + "\\sub", scratch.path() + "//sub/",
                                    scratch.path() + "\\\\sub\\"};
    for (const std::string& folder : variants)
        EXPECT_EQ(take_names(__mFileOps_collect_files(folder.c_str(), ".so")), (Names{"inner.so"})) << folder;
}

TEST_F(FileOpsListing, MissingFolderOrPlainFileGivesNull)
{
    EXPECT_EQ(__mFileOps_collect_files((scratch / "missing").c_str(), ""), nullptr);
    EXPECT_EQ(__mFileOps_collect_files((scratch / "readme").c_str(), ".*"), nullptr);
    make_folder(scratch / "empty");
    EXPECT_EQ(__mFileOps_collect_files((scratch / "empty").c_str(), ".so"), nullptr);
}

TEST(FileOpsPath, SplitsFileNameFolderAndExtension)
{
    struct Case {
        const char* path;
        const char* filename;
        const char* folder;
        const char* extension;
    } cases[] = {
        {"data/model.jmf", "model", "data", "jmf"},
        {"data/sub/model.jmf", "model", "data/sub", "jmf"},
        {"model.jmf", "model", "", "jmf"},
        {"data\\sub\\model.jmf", "model", "data\\sub", "jmf"},
        {"archive.tar.gz", "archive.tar", "", "gz"},
        {"data/model", "", "data", ""},
        {"data/", "", "data", ""},
        {"data.d/model", "", "data.d", ""},  // the only '.' is in a folder name
        {"data.d\\model", "", "data.d", ""},
        {"", "", "", ""},
        {"a", "", "", ""},
        {"/a.b", "a", "", "b"},
        {"x.", "x", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split(__mFileOps_get_pathname_filename, c.path, kMaxNameBytes), c.filename) << c.path;
        EXPECT_EQ(split(__mFileOps_get_pathname_path, c.path, kMaxPathBytes), c.folder) << c.path;
        EXPECT_EQ(split(__mFileOps_get_pathname_extention, c.path, kMaxNameBytes), c.extension) << c.path;
    }
}

TEST(FileOpsPath, OutputsAreBounded)
{
    const std::string long_name(300, 'n');
    const std::string long_extension(300, 'e');
    const std::string long_folder(400, 'f');
    const std::string path = long_folder + "/" + long_name + "." + long_extension;

    EXPECT_EQ(split(__mFileOps_get_pathname_filename, path, kMaxNameBytes), long_name.substr(0, kMaxNameBytes - 1));
    EXPECT_EQ(split(__mFileOps_get_pathname_extention, path, kMaxNameBytes),
              long_extension.substr(0, kMaxNameBytes - 1));
    EXPECT_EQ(split(__mFileOps_get_pathname_path, path, kMaxPathBytes), long_folder.substr(0, kMaxPathBytes - 1));
}

TEST(FileOpsCopy, ReplacesTheDestinationWithTheSourceBytes)
{
    ScratchFolder scratch;
    const std::string bytes("one\r\ntwo\0three\n", 15);
    write_file(scratch / "source.bin", bytes);
    write_file(scratch / "destination.bin", std::string(1000, 'o'));

    __mFileOps_file_copy((scratch / "destination.bin").c_str(), (scratch / "source.bin").c_str());
    EXPECT_EQ(read_file(scratch / "destination.bin"), bytes);

    // A copy into a new file, larger than one read.
    const std::string large(100000, 'L');
    write_file(scratch / "large.bin", large);
    __mFileOps_file_copy((scratch / "new.bin").c_str(), (scratch / "large.bin").c_str());
    EXPECT_EQ(read_file(scratch / "new.bin"), large);

    write_file(scratch / "empty.bin", "");
    __mFileOps_file_copy((scratch / "destination.bin").c_str(), (scratch / "empty.bin").c_str());
    EXPECT_EQ(read_file(scratch / "destination.bin"), "");
}

// A copy onto the very file it reads, by any name, must not truncate it first.
TEST(FileOpsCopy, CopyOntoItselfLeavesTheFileWhole)
{
    ScratchFolder scratch;
    std::string bytes;
    for (int i = 0; i < 30000; ++i) bytes += char('a' + i % 26);
    write_file(scratch / "rules.ini", bytes);
    ASSERT_EQ(link((scratch / "rules.ini").c_str(), (scratch / "linked.ini").c_str()), 0);
    make_folder(scratch / "sub");

    const std::string same_file[] = {scratch / "rules.ini", scratch / "sub/../rules.ini",
                                     scratch / "sub\\..\\rules.ini", scratch / "linked.ini"};
    for (const std::string& destination : same_file) {
        __mFileOps_file_copy(destination.c_str(), (scratch / "rules.ini").c_str());
        const std::string after = read_file(scratch / "rules.ini");
        EXPECT_EQ(after.size(), bytes.size()) << destination;
        EXPECT_TRUE(after == bytes) << destination;
    }
}

TEST(FileOpsCopy, BackslashesSeparateFolders)
{
    ScratchFolder scratch;
    make_folder(scratch / "data");
    make_folder(scratch / "local");
    write_file(scratch / "data/rules.ini", "source");
    __mFileOps_file_copy((scratch / "local\\rules.ini").c_str(), (scratch / "data\\rules.ini").c_str());
    EXPECT_EQ(read_file(scratch / "local/rules.ini"), "source");
}

TEST(FileOpsCopy, FailedCopyLeavesTheDestinationUntouched)
{
    ScratchFolder scratch;
    write_file(scratch / "destination.txt", "keep me");
    make_folder(scratch / "folder");

    for (const char* source : {"missing.txt", "folder"}) {
        __mFileOps_file_copy((scratch / "destination.txt").c_str(), (scratch / source).c_str());
        EXPECT_EQ(read_file(scratch / "destination.txt"), "keep me") << source;
        __mFileOps_file_copy((scratch / "never.txt").c_str(), (scratch / source).c_str());
        EXPECT_FALSE(file_exists(scratch / "never.txt")) << source;
    }
}

TEST(FileOpsFolders, CreateDirectoryIsTrueOnlyWhenCreated)
{
    ScratchFolder scratch;
    EXPECT_TRUE(__mFileOps_create_directory((scratch / "made").c_str()));
    EXPECT_TRUE(file_exists(scratch / "made"));
    EXPECT_FALSE(__mFileOps_create_directory((scratch / "made").c_str())) << "already there";
    EXPECT_FALSE(__mFileOps_create_directory((scratch / "no/parent").c_str()));
    EXPECT_FALSE(file_exists(scratch / "no"));

    EXPECT_TRUE(__mFileOps_create_directory((scratch.path() + "\\back").c_str()));
    EXPECT_TRUE(file_exists(scratch / "back"));
    EXPECT_TRUE(__mFileOps_create_directory((scratch.path() + "//made//inner").c_str()));
    EXPECT_TRUE(file_exists(scratch / "made/inner"));
}

TEST(FileOpsFolders, ExistsForFilesAndFolders)
{
    ScratchFolder scratch;
    write_file(scratch / "file", "");
    EXPECT_TRUE(__mFileOps_file_exists((scratch / "file").c_str()));
    EXPECT_TRUE(__mFileOps_file_exists(scratch.path().c_str()));
    EXPECT_FALSE(__mFileOps_file_exists((scratch / "missing").c_str()));
    EXPECT_TRUE(__mFileOps_file_exists((scratch.path() + "\\file").c_str()));
}

// A file the user may not read is still there: the rules copy must not be
// taken as missing and written over.
TEST(FileOpsFolders, AFileTheUserCannotReadExists)
{
    ScratchFolder scratch;
    write_file(scratch / "private", "rules");
    chmod((scratch / "private").c_str(), 0);
    chmod(scratch.path().c_str(), 0755);
    EXPECT_TRUE(exists_for_an_unprivileged_user(scratch / "private"));
    EXPECT_FALSE(exists_for_an_unprivileged_user(scratch / "missing"));
}

TEST(FileOpsFolders, ANamedPipeExistsWithoutWaitingForAWriter)
{
    ScratchFolder scratch;
    const std::string pipe_path = scratch / "pipe";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
    std::future<bool> exists = std::async(std::launch::async, [&] { return __mFileOps_file_exists(pipe_path.c_str()); });
    if (exists.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening the writing end releases a reader blocked on the pipe.
        const int writer = open(pipe_path.c_str(), O_WRONLY | O_NONBLOCK);
        exists.wait();
        if (writer >= 0) close(writer);
        FAIL() << "the existence test blocked on the pipe";
    }
    EXPECT_TRUE(exists.get());
}

TEST(FileOpsRead, WholeFileWithTerminator)
{
    ScratchFolder scratch;
    write_file(scratch / "text.txt", "line one\nline two\n");
    char* text = __mFileOps_create_string_from_file((scratch / "text.txt").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "line one\nline two\n");
    delete[] text;

    write_file(scratch / "empty.txt", "");
    text = __mFileOps_create_string_from_file((scratch / "empty.txt").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    delete[] text;
}

TEST(FileOpsRead, FailuresReturnNullWithAMessage)
{
    ScratchFolder scratch;
    const std::string missing = scratch / "missing.txt";
    testing::internal::CaptureStderr();
    EXPECT_EQ(__mFileOps_create_string_from_file(missing.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open file '" + missing + "' for reading\n");

    // A folder is no file to read.
    testing::internal::CaptureStderr();
    EXPECT_EQ(__mFileOps_create_string_from_file(scratch.path().c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// Every format reads its files through this one: what is left of the stream,
// however long and whatever its bytes, after what the caller holds already.
TEST(FileOpsRead, AStreamIsReadToItsEndAfterTheBytesHeld)
{
    ScratchFolder scratch;
    std::string content;
    for (int i = 0; i < 200000; ++i) content += char(i % 251);
    write_file(scratch / "data.bin", content);
    FILE* file = fopen((scratch / "data.bin").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char skipped[3];
    ASSERT_EQ(fread(skipped, 1, sizeof skipped, file), sizeof skipped);
    std::vector<uint8_t> bytes = {'h', 'e', 'l', 'd'};
    EXPECT_TRUE(__mFileOps_read_stream(file, bytes));
    fclose(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "held" + content.substr(sizeof skipped));

    FILE* folder = fopen(scratch.path().c_str(), "rb");
    ASSERT_NE(folder, nullptr);
    std::vector<uint8_t> none;
    EXPECT_FALSE(__mFileOps_read_stream(folder, none)) << "a folder is no file to read";
    EXPECT_TRUE(none.empty());
    fclose(folder);
}

TEST(FileOpsRead, BackslashesSeparateFolders)
{
    ScratchFolder scratch;
    make_folder(scratch / "data");
    write_file(scratch / "data/text.txt", "text");
    char* text = __mFileOps_create_string_from_file((scratch / "data\\text.txt").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "text");
    delete[] text;
}

TEST(FileOpsStreams, BackslashesSeparateFolders)
{
    ScratchFolder scratch;
    make_folder(scratch / "local");
    const std::string path = scratch / "local\\data.bin";
    FILE* file = nullptr;
    __mFileOps_open_for_write(&file, path.c_str());
    ASSERT_NE(file, nullptr);
    fputs("written", file);
    EXPECT_EQ(__mFileOps_close(file), 0);
    EXPECT_EQ(read_file(scratch / "local/data.bin"), "written");

    __mFileOps_open_for_read(&file, path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(__mFileOps_close(file), 0);
}

TEST(FileOpsStreams, OpenReadWriteAndReportFailures)
{
    ScratchFolder scratch;
    write_file(scratch / "data.bin", "old contents");

    FILE* file = nullptr;
    __mFileOps_open_for_write(&file, (scratch / "data.bin").c_str());
    ASSERT_NE(file, nullptr);
    fputs("new", file);
    EXPECT_EQ(__mFileOps_close(file), 0);
    EXPECT_EQ(read_file(scratch / "data.bin"), "new") << "opening for write truncates";

    __mFileOps_open_for_read(&file, (scratch / "data.bin").c_str());
    ASSERT_NE(file, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, file), 3u);
    EXPECT_EQ(__mFileOps_close(file), 0);

    const std::string missing = scratch / "missing/data.bin";
    testing::internal::CaptureStdout();
    __mFileOps_open_for_read(&file, missing.c_str());
    EXPECT_EQ(file, nullptr);
    __mFileOps_open_for_write(&file, missing.c_str());
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Couldn't open file for read " + missing + "\nERROR: Couldn't open file for write " + missing +
                  " (No such file or directory)\n");
}

namespace {

bool become_other_user()
{
    return become(kOtherUser, kOtherGroup);
}

std::string link_text(const std::string& path)
{
    char text[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), text, sizeof text);
    return length < 0 ? std::string() : std::string(text, size_t(length));
}

bool tell(int ready, pid_t number)
{
    return write(ready, &number, sizeof number) == ssize_t(sizeof number);
}

// The save made by the process SaveElsewhere starts: the number its temporary
// file is named by goes out on ready once the file is open (0 when it could
// not be opened), and the rename waits for a byte on release.
int save_until_released(const std::string& path, const std::string& bytes, int ready, int release)
{
    FileReplacement save;
    const bool opened = __mFileOps_open_replacement(path, &save);
    if (!tell(ready, opened ? getpid() : 0) || !opened) return 1;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), save.file) == bytes.size();
    char byte;
    if (read(release, &byte, 1) != 1) return 1;
    return __mFileOps_commit_replacement(&save, written) ? 0 : 1;
}

// What goes out on ready when the system gives no pid namespace with a
// process of the chosen number.
constexpr pid_t kNoNamespace = -1;

// The save above in a pid namespace of its own, as in a container that shares
// the folder, by the process that has the given number there.
int save_in_a_pid_namespace(pid_t number, const std::string& path, const std::string& bytes, int ready, int release)
{
    if (unshare(CLONE_NEWPID) != 0) {
        tell(ready, kNoNamespace);
        return 1;
    }
    const pid_t first = fork_bound_to_test();
    if (first == 0) {
        // The namespace's first process; the next process it makes there gets
        // the number after the last one written here.
        const std::string last = std::to_string(number - 1);
        const int numbers = open("/proc/sys/kernel/ns_last_pid", O_WRONLY);
        const bool chosen = numbers >= 0 && write(numbers, last.data(), last.size()) == ssize_t(last.size());
        if (numbers >= 0) close(numbers);
        if (!chosen) {
            tell(ready, kNoNamespace);
            _exit(1);
        }
        const pid_t saver = fork_bound_to_test();
        if (saver == 0) _exit(save_until_released(path, bytes, ready, release));
        _exit(exit_code_of(saver));
    }
    return exit_code_of(first);
}

// A save by another process, held between the creation of its temporary file
// and the rename until finish(): a save still being written. Given a number,
// the process runs in a pid namespace of its own under that number.
class SaveElsewhere {
public:
    SaveElsewhere(const std::string& path, const std::string& bytes, pid_t number_in_namespace = 0)
    {
        int ready[2], release[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) return;
        fflush(stdout);
        child = fork_bound_to_test();
        if (child == 0) {
            close(ready[0]);
            close(release[1]);
            _exit(number_in_namespace ? save_in_a_pid_namespace(number_in_namespace, path, bytes, ready[1], release[0])
                                      : save_until_released(path, bytes, ready[1], release[0]));
        }
        close(ready[1]);
        close(release[0]);
        hold = release[1];
        pollfd opened = {ready[0], POLLIN, 0};
        if (poll(&opened, 1, 10000) != 1 || read(ready[0], &held, sizeof held) != ssize_t(sizeof held)) held = 0;
        close(ready[0]);
    }
    ~SaveElsewhere() { finish(); }
    SaveElsewhere(const SaveElsewhere&) = delete;
    SaveElsewhere& operator=(const SaveElsewhere&) = delete;

    // The number its temporary file is named by; 0 when none was opened,
    // kNoNamespace when the namespace asked for could not be made.
    pid_t number() const { return held; }
    // Lets the save go on to its rename; true when it completed.
    bool finish()
    {
        if (child <= 0) return false;
        const char go = 1;
        // A save that never opened its file has ended and reads nothing.
        const bool released = held > 0 && write(hold, &go, 1) == 1;
        close(hold);
        const int code = exit_code_of(child);
        child = -1;
        return released && code == 0;
    }

private:
    pid_t child = -1;
    int hold = -1;
    pid_t held = 0;
};

class FileOpsSave : public ::testing::Test {
protected:
    ScratchFolder scratch;
};

}  // namespace

// A settings file linked from a dotfiles folder keeps being the one updated.
TEST_F(FileOpsSave, ASymbolicLinkStaysAndTheFileItPointsToGetsTheBytes)
{
    make_folder(scratch / "local");
    make_folder(scratch / "dotfiles");
    ASSERT_EQ(symlink("../dotfiles/chained.prf", (scratch / "local/second.prf").c_str()), 0);
    const struct {
        const char* link;
        std::string text;
        const char* target;
        bool target_exists;
    } cases[] = {
        {"local/absolute.prf", scratch / "dotfiles/absolute.prf", "dotfiles/absolute.prf", true},
        {"local/relative.prf", "../dotfiles/relative.prf", "dotfiles/relative.prf", true},
        {"local/chained.prf", "second.prf", "dotfiles/chained.prf", true},
        {"local/dangling.prf", "../dotfiles/dangling.prf", "dotfiles/dangling.prf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        if (c.target_exists) write_file(scratch / c.target, "old bytes");
        ASSERT_EQ(symlink(c.text.c_str(), (scratch / c.link).c_str()), 0);
        ASSERT_TRUE(save(scratch / c.link, "new"));
        EXPECT_EQ(link_text(scratch / c.link), c.text);
        EXPECT_EQ(read_file(scratch / c.target), "new");
        EXPECT_FALSE(any_file_ending_in(scratch / "local", ".tmp"));
        EXPECT_FALSE(any_file_ending_in(scratch / "dotfiles", ".tmp"));
    }
    EXPECT_EQ(link_text(scratch / "local/second.prf"), "../dotfiles/chained.prf");
}

// A file the player made private stays private; a new one gets the mode any
// new file gets under the umask.
TEST_F(FileOpsSave, TheOldFilesPermissionBitsAreKept)
{
    const std::string path = scratch / "zorblitrally.prf";
    for (const char* bits : {"600", "640", "604", "644", "664"}) {
        write_file(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode_t(strtoul(bits, nullptr, 8))), 0);
        ASSERT_TRUE(save(path, "new"));
        EXPECT_EQ(permission_bits(path), bits);
    }
    ASSERT_EQ(symlink("zorblitrally.prf", (scratch / "linked.prf").c_str()), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(save(scratch / "linked.prf", "through the link"));
    EXPECT_EQ(permission_bits(path), "600");

    const mode_t previous = umask(027);
    const bool saved = save(scratch / "new.prf", "new");
    umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(permission_bits(scratch / "new.prf"), "640");
}

TEST_F(FileOpsSave, AnOpenThatFailsNamesTheReason)
{
    write_file(scratch / "plain", "");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {scratch / "missing/x.prf", "(No such file or directory)"},
        {scratch / "plain/x.prf", "(Not a directory)"},
    };
    for (const auto& c : cases) {
        const std::string line = "ERROR: Couldn't open file for write " + c.path + " " + c.reason + "\n";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(save(c.path, "new"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
        FILE* file = nullptr;
        testing::internal::CaptureStdout();
        __mFileOps_open_for_write(&file, c.path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
        EXPECT_EQ(file, nullptr);
    }
}

// A kill in the middle of a save leaves its temporary file. A later save
// removes it, whichever of a save's names it has and whatever its bits
// (where the saver may open it), once it is too old to be a save that has
// not locked its file yet; never one that a save still writes, nor one made
// a moment ago.
TEST_F(FileOpsSave, TemporariesLeftByEndedSavesAreRemoved)
{
    const std::string path = scratch / "zorblitRally.servers";
    write_file(path, "old");
    SaveElsewhere running(path, "running save's");
    ASSERT_GT(running.number(), 0);
    const std::set<std::string> running_temporary = temporaries_in(scratch.path());
    ASSERT_EQ(running_temporary.size(), 1u);
    const pid_t ended = ended_process();
    ASSERT_GT(ended, 0);
    const std::string number = std::to_string(ended);
    std::vector<std::string> left = {path + "." + number + ".tmp", path + "." + std::to_string(getpid()) + ".tmp",
                                     path + "." + number + "-7.tmp"};
    const std::string unreadable = path + "." + number + "-8.tmp";
    if (geteuid() == 0) left.push_back(unreadable);
    std::set<std::string> kept = {
        *running_temporary.begin(),
        scratch / ("zorblitRally.ini." + number + ".tmp"),
        path + ".x" + number + ".tmp",
        path + "." + number + "-0.tmp",
        path + "." + number + "-.tmp",
    };
    for (const std::string& name : left) write_file(name, "cut short");
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    for (const std::string& name : kept)
        if (!file_exists(name)) write_file(name, "not this save's");
    const LimitedRun killed =
        run_with_file_size_limit(2, AtTheLimit::kKilled, [&] { save(path, "more than the disk holds"); });
    ASSERT_TRUE(killed.killed);
    wait_until_no_save_can_be_about_to_lock();
    const std::string fresh = path + "." + number + "-9.tmp";
    write_file(fresh, "made a moment ago");
    kept.insert(fresh);

    ASSERT_TRUE(save(path, "new"));
    EXPECT_EQ(read_file(path), "new");
    for (const std::string& name : left) EXPECT_FALSE(file_exists(name)) << name;
    std::set<std::string> temporaries = temporaries_in(scratch.path());
    if (geteuid() != 0) temporaries.erase(unreadable);
    EXPECT_EQ(temporaries, kept);
    EXPECT_TRUE(running.finish());
    EXPECT_EQ(read_file(path), "running save's");
}

// A program in another pid namespace (a container sharing the folder) numbers
// its processes apart from this one: a number here says nothing of whether
// its save still runs, even when it is this program's own.
TEST_F(FileOpsSave, ASaveStillWrittenInAnotherPidNamespaceIsLeftAlone)
{
    if (geteuid() != 0) GTEST_SKIP() << "making a pid namespace needs the super-user";
    const std::string path = scratch / "zorblitrally.prf";
    const struct {
        const char* name;
        pid_t number;  // the other save's number there
    } cases[] = {
        {"a number no process has here", ended_process()},
        {"this program's own number", getpid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, "old");
        SaveElsewhere other(path, "theirs", c.number);
        if (other.number() == kNoNamespace) GTEST_SKIP() << "this system makes no pid namespace with a chosen number";
        ASSERT_EQ(other.number(), c.number);
        const std::set<std::string> theirs = temporaries_in(scratch.path());
        ASSERT_EQ(theirs.size(), 1u);
        ASSERT_EQ(theirs.begin()->rfind(path + "." + std::to_string(c.number) + "-", 0), 0u) << *theirs.begin();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(save(path, "ours"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(read_file(path), "ours");
        EXPECT_EQ(temporaries_in(scratch.path()), theirs);
        EXPECT_TRUE(other.finish());
        EXPECT_EQ(read_file(path), "theirs");
        EXPECT_FALSE(any_file_ending_in(scratch.path(), ".tmp"));
    }
}

// In a container the game may be process 1 at every start, so a file left
// at that number's temporary name, even one nobody may open, is there at its
// next start: no save of that file stops on it.
TEST_F(FileOpsSave, AFileAtTheSavesOwnTemporaryNameStopsNoSave)
{
    if (geteuid() != 0) GTEST_SKIP() << "making a pid namespace needs the super-user";
    const std::string path = scratch / "zorblitRally.servers";
    write_file(path, "old");
    const std::string taken = path + ".1.tmp";
    write_file(taken, "left by a kill");
    ASSERT_EQ(chmod(taken.c_str(), 0), 0);
    fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(run_as_first_of_a_pid_namespace([&] { return save(path, "new") && save(path, "newer"); }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(read_file(path), "newer");
}

// Two containers sharing a folder, each with the game as its process 1: both
// saves want one temporary name, and every save completes all the same.
TEST_F(FileOpsSave, SavesOfOneFileByTheFirstProcessesOfTwoPidNamespacesAllComplete)
{
    if (geteuid() != 0) GTEST_SKIP() << "making a pid namespace needs the super-user";
    expect_all_saves_complete(scratch.path(), "zorblitRally.servers", 2, 300, Programs::in_pid_namespaces);
}

namespace {

// What stands at a name, as far as anyone could change it.
struct Standing {
    struct stat status;
    std::string link;
};

bool operator==(const Standing& a, const Standing& b)
{
    const struct stat &x = a.status, &y = b.status;
    return x.st_ino == y.st_ino && x.st_mode == y.st_mode && x.st_uid == y.st_uid && x.st_size == y.st_size &&
           x.st_mtim.tv_sec == y.st_mtim.tv_sec && x.st_mtim.tv_nsec == y.st_mtim.tv_nsec &&
           x.st_ctim.tv_sec == y.st_ctim.tv_sec && x.st_ctim.tv_nsec == y.st_ctim.tv_nsec && a.link == b.link;
}

Standing standing_at(const std::string& path)
{
    Standing standing = {};
    if (lstat(path.c_str(), &standing.status) != 0) standing.status.st_ino = 0;
    standing.link = link_text(path);
    return standing;
}

// As the other user, makes his_file and plants at each name a link to it, a
// named pipe or a file, in turn; false when any could not be planted.
bool plant_as_other_user(const std::vector<std::string>& names, const std::string& his_file)
{
    const pid_t planter = fork_bound_to_test();
    if (planter == 0) {
        const auto plant_file = [](const char* name) {
            const int made = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
            return made >= 0 && write(made, "his", 3) == 3 && close(made) == 0;
        };
        bool planted = become_other_user() && plant_file(his_file.c_str());
        for (size_t i = 0; planted && i < names.size(); ++i) {
            const char* name = names[i].c_str();
            if (i % 3 == 0) planted = symlink(his_file.c_str(), name) == 0;
            if (i % 3 == 1) planted = mkfifo(name, 0666) == 0;
            if (i % 3 == 2) planted = plant_file(name);
        }
        _exit(planted ? 0 : 1);
    }
    return exit_code_of(planter) == 0;
}

}  // namespace

// In a shared folder (sticky, as /tmp is), another user plants files, links
// and named pipes at every name the first process of a pid namespace once
// took for its temporary files and a thousand more. That process's save, as
// the super-user or as a user, completes, and leaves all he planted as it
// was.
TEST_F(FileOpsSave, NamesAnotherUserPlantsStopNoSaveOfAFirstProcess)
{
    if (geteuid() != 0) GTEST_SKIP() << "being another user and making a pid namespace need the super-user";
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    const std::string folder = scratch / "shared";
    make_folder(folder);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    const std::string path = folder + "/zorblitRally.servers";
    const std::string his_file = folder + "/his";
    std::vector<std::string> names = {path + ".1.tmp"};
    for (int count = 1; count < 1000; ++count) names.push_back(path + ".1-" + std::to_string(count) + ".tmp");
    ASSERT_TRUE(plant_as_other_user(names, his_file));
    names.push_back(his_file);
    std::vector<Standing> planted;
    for (const std::string& name : names) planted.push_back(standing_at(name));
    constexpr uid_t kSaver = 4321;
    for (uid_t saver : {uid_t(0), kSaver}) {
        SCOPED_TRACE(testing::Message() << "saved by user " << saver);
        remove(path.c_str());
        fflush(stdout);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(run_as_first_of_a_pid_namespace(
            [&] { return (saver == 0 || become(saver, saver)) && save(path, "new") && save(path, "newer"); }));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(read_file(path), "newer");
        for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(standing_at(names[i]) == planted[i]) << names[i];
        EXPECT_EQ(read_file(his_file), "his");
    }
}

// A save through a link that is pointed elsewhere before the save ends fails
// in one line, and leaves no temporary file of its own in any folder.
TEST_F(FileOpsSave, ASaveWhoseCommitFailsLeavesNoTemporaryFile)
{
    for (const char* folder : {"local", "dotfiles", "elsewhere"}) make_folder(scratch / folder);
    const std::string path = scratch / "local/zorblitrally.prf";
    write_file(scratch / "dotfiles/zorblitrally.prf", "old");
    ASSERT_EQ(symlink("../dotfiles/zorblitrally.prf", path.c_str()), 0);
    FileReplacement save;
    ASSERT_TRUE(__mFileOps_open_replacement(path, &save));
    ASSERT_EQ(fwrite("new", 1, 3, save.file), 3u);
    ASSERT_EQ(remove(path.c_str()), 0);
    ASSERT_EQ(symlink("../elsewhere/zorblitrally.prf", path.c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(__mFileOps_commit_replacement(&save, true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Couldn't write file " + path + " (No such file or directory)\n");
    EXPECT_EQ(read_file(scratch / "dotfiles/zorblitrally.prf"), "old");
    EXPECT_FALSE(file_exists(scratch / "elsewhere/zorblitrally.prf"));
    for (const char* folder : {"local", "dotfiles", "elsewhere"})
        EXPECT_FALSE(any_file_ending_in(scratch / folder, ".tmp")) << folder;
}

// Whatever stands at the temporary file's name is never written through: a
// link planted there to another file leaves that file as it was (or as it was
// not), and the save either completes or says why in one line.
TEST_F(FileOpsSave, ALinkAtTheTemporaryNameIsNeverFollowed)
{
    const std::string path = scratch / "zorblitrally.prf";
    const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    const std::string victim = scratch / "victim";
    for (bool victim_exists : {true, false}) {
        SCOPED_TRACE(victim_exists ? "to a file" : "to nothing");
        remove(victim.c_str());
        if (victim_exists) write_file(victim, "someone else's");
        write_file(path, "old");
        ASSERT_EQ(symlink(victim.c_str(), temporary.c_str()), 0);
        testing::internal::CaptureStdout();
        const bool saved = save(path, "new");
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(file_exists(victim), victim_exists);
        EXPECT_EQ(read_file(victim), victim_exists ? "someone else's" : "");
        EXPECT_EQ(link_text(path), "");
        if (saved) {
            EXPECT_EQ(read_file(path), "new");
            EXPECT_EQ(output, "");
        } else {
            EXPECT_EQ(read_file(path), "old");
            EXPECT_EQ(count_of(output, "\n"), 1) << output;
            EXPECT_EQ(output.rfind("ERROR: Couldn't open file for write " + path + " (", 0), 0u) << output;
        }
        remove(temporary.c_str());
    }
}

// Under the usual umask a new file may be read by everyone; the temporary
// file of a private file must never be, not even for a moment.
TEST_F(FileOpsSave, APrivateFilesTemporaryIsPrivateFromItsCreation)
{
    if (geteuid() != 0) GTEST_SKIP() << "holding every opening in a folder needs the super-user";
    const std::string path = scratch / "zorblitRally.servers";
    write_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const mode_t previous = umask(022);
    OpeningWatcher watcher(scratch.path());
    if (!watcher.watching()) {
        umask(previous);
        GTEST_SKIP() << "this system cannot hold openings for a watcher";
    }
    const bool saved = save(path, "private");
    const std::vector<mode_t> seen = watcher.stop();
    umask(previous);
    ASSERT_TRUE(saved);
    ASSERT_FALSE(seen.empty()) << "the temporary file was never seen opened";
    for (mode_t bits : seen) EXPECT_EQ(bits & 077, 0u) << std::oct << bits;
    EXPECT_EQ(permission_bits(path), "600");
}

namespace {

// How long action takes with every sleep of this thread lasting 50 ms or
// more: a wait bounded by a count of short sleeps then takes many times as
// long as one bounded by the clock.
double seconds_with_long_sleeps(const std::function<void()>& action)
{
    const int previous = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, 50000000UL);
    const double seconds = seconds_taken(action);
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous));
    return seconds;
}

// A second by the clock in sleeps of 2 ms, as a save waits for a lock.
void wait_a_second_in_short_sleeps()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) usleep(2000);
}

}  // namespace

// Only the super-user can reach a save's temporary file before the save has
// locked it, when a watcher hands it every file opened in the folder. The
// save waits on a lock so taken for a second by the clock: well within twice
// the time of waiting a second so and a save with a watcher that takes no
// lock, both timed here in turn with the locked saves, with sleeps made long
// (a wait of 500 sleeps would take some 25 seconds). It says
// why in one line, and leaves the old file and no temporary file.
TEST_F(FileOpsSave, ASaveGivesUpASecondAfterASuperUsersLockOfItsTemporaryFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "holding every opening in a folder needs the super-user";
    const std::string path = scratch / "zorblitrally.prf";
    write_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    std::vector<double> references, locked;
    for (int round = 0; round < 3; ++round) {
        double reference = seconds_with_long_sleeps(wait_a_second_in_short_sleeps);
        {
            OpeningWatcher watcher(scratch.path());
            if (!watcher.watching()) GTEST_SKIP() << "this system cannot hold openings for a watcher";
            reference += seconds_with_long_sleeps([&] { ASSERT_TRUE(save(path, "old")); });
        }
        references.push_back(reference);
        OpeningWatcher locker(scratch.path(), OpeningWatcher::Then::lock);
        ASSERT_TRUE(locker.watching());
        bool saved = true;
        testing::internal::CaptureStdout();
        locked.push_back(seconds_with_long_sleeps([&] { saved = save(path, "new"); }));
        const std::string output = testing::internal::GetCapturedStdout();
        locker.stop();
        EXPECT_FALSE(saved);
        EXPECT_EQ(output, "ERROR: Couldn't open file for write " + path + " (Resource temporarily unavailable)\n");
        EXPECT_EQ(read_file(path), "old");
        EXPECT_FALSE(any_file_ending_in(scratch.path(), ".tmp"));
    }
    EXPECT_GE(*std::min_element(locked.begin(), locked.end()), 1.0);
    EXPECT_LT(median(locked), 2 * median(references))
        << "a second by the clock and a save took " << median(references) << " s here";
}

// The new file belongs to whoever saves it, so a set-user-id or set-group-id
// bit would hand that user's rights to a program they never chose.
TEST_F(FileOpsSave, OnlyTheReadWriteAndExecuteBitsAreCarriedOver)
{
    if (geteuid() != 0) GTEST_SKIP() << "saving another user's file needs the super-user";
    const std::string path = scratch / "zorblitRally.ini";
    const struct {
        mode_t old_bits;
        const char* new_bits;
    } cases[] = {
        {04755, "755"}, {06755, "755"}, {02750, "750"}, {01755, "755"},
        {0600, "600"},  {0640, "640"},  {0644, "644"},  {0664, "664"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.old_bits);
        remove(path.c_str());
        write_file(path, "old");
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(path.c_str(), c.old_bits), 0);
        ASSERT_TRUE(save(path, "new"));
        EXPECT_EQ(permission_bits(path), c.new_bits);
    }
}

// Another user who may read the folder and a settings file (644 under the
// usual umask) watches the folder and locks every file named in it at once:
// a save's temporary file is already locked when it first has a name, so
// every save completes, and none waits on a lock.
TEST_F(FileOpsSave, AnotherUserWhoLocksEveryNewFileMakesNoSaveFail)
{
    if (geteuid() != 0) GTEST_SKIP() << "being another user needs the super-user";
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    const std::string path = scratch / "zorblitrally.prf";
    write_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    Stranger stranger(scratch.path(), Stranger::Then::lock, kOtherUser, kOtherGroup);
    ASSERT_TRUE(stranger.watching());
    int completed = 0;
    double longest = 0;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 200; ++i)
        longest = std::max(longest, seconds_taken([&] { completed += save(path, "save " + std::to_string(i)); }));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(completed, 200);
    EXPECT_EQ(output, "");
    EXPECT_LT(longest, 1.0) << "a save waited on a lock";
    EXPECT_EQ(read_file(path), "save 199");
    EXPECT_GT(stranger.temporaries_opened(), 0) << "the stranger never got to a temporary file";
    EXPECT_FALSE(any_file_ending_in(scratch.path(), ".tmp"));
}

namespace {

constexpr uint32_t kUndefined = 0xFFFFFFFF;

}  // namespace

// A player who shares the settings with one other user by an ACL (owner rw-,
// that user r--, group ---) keeps sharing them with that user alone after a
// save: the mode's group bits (the ACL's mask, 640) must not become the
// group's right to read.
TEST_F(FileOpsSave, AFilesAccessAclIsKept)
{
    const std::string acl = acl_bytes({{0x01, 6, kUndefined},
                                       {0x02, 4, kOtherUser},
                                       {0x04, 0, kUndefined},
                                       {0x10, 4, kUndefined},
                                       {0x20, 0, kUndefined}});
    const std::string path = scratch / "zorblitrally.prf";
    write_file(path, "old");
    if (setxattr(path.c_str(), kAccessAcl, acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "this file system takes no ACL (" << strerror(errno) << ")";
    const std::string set = access_acl(path);
    ASSERT_EQ(permission_bits(path), "640");
    // Watching every opening needs the super-user, and a system that has it.
    OpeningWatcher watcher(scratch.path());
    const bool watched = watcher.watching();
    ASSERT_TRUE(save(path, "new"));
    const std::vector<mode_t> seen = watcher.stop();
    EXPECT_EQ(access_acl(path), set);
    EXPECT_EQ(permission_bits(path), "640");
    if (watched) {
        EXPECT_FALSE(seen.empty()) << "the temporary file was never seen opened";
        for (mode_t bits : seen) EXPECT_EQ(bits & 077, 0u) << std::oct << bits;
    }
    if (geteuid() != 0) return;
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    EXPECT_TRUE(readable_by(path, kOtherUser, kOtherGroup)) << "the user the ACL names can no longer read it";
}

namespace {

// The settings file in a folder of the other user's that every user may
// reach, with nothing in it yet.
std::string other_users_settings(const ScratchFolder& scratch)
{
    const std::string folder = scratch / "local";
    make_folder(folder);
    EXPECT_EQ(chown(folder.c_str(), kOtherUser, kOtherGroup), 0);
    EXPECT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    return folder + "/zorblitrally.prf";
}

// A new file at path of the other user's, in group, with bits.
void write_other_users_file(const std::string& path, gid_t group, mode_t bits)
{
    remove(path.c_str());
    write_file(path, "old");
    EXPECT_EQ(chown(path.c_str(), kOtherUser, group), 0);
    EXPECT_EQ(chmod(path.c_str(), bits), 0);
}

// Whether a save of path made by the other user, or else by the super-user,
// in a child, completed.
bool saved_in_a_child(const std::string& path, bool by_other_user)
{
    fflush(stdout);
    const pid_t saver = fork_bound_to_test();
    if (saver == 0) _exit((by_other_user && !become_other_user()) || !save(path, "new") ? 1 : 0);
    return exit_code_of(saver) == 0;
}

}  // namespace

// A save keeps who owns the file and which group it is in where the saving
// program may give them; where it may not give the group, group and others
// get no more than the least that anyone but the owner had, so that no
// member of the saver's own group gains a right.
TEST_F(FileOpsSave, AFileKeepsItsOwnerAndGroupOrNobodyGainsARight)
{
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need the super-user";
    const struct {
        const char* what;
        gid_t old_group;
        mode_t old_bits;
        bool saved_by_owner;  // else by the super-user
        gid_t new_group;
        const char* new_bits;
    } cases[] = {
        {"another user's private file saved by the super-user", kOtherGroup, 0600, false, kOtherGroup, "600"},
        {"another user's file in the super-user's group", 0, 0640, false, 0, "640"},
        {"a file of its owner's own group", kOtherGroup, 0660, true, kOtherGroup, "660"},
        {"a file in a group its owner is not in", 0, 0664, true, kOtherGroup, "644"},
        {"a file in a group its owner is not in, which others may read", 0, 0604, true, kOtherGroup, "600"},
    };
    const std::string path = other_users_settings(scratch);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_other_users_file(path, c.old_group, c.old_bits);
        ASSERT_TRUE(saved_in_a_child(path, c.saved_by_owner));
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kOtherUser);
        EXPECT_EQ(info.st_gid, c.new_group);
        EXPECT_EQ(permission_bits(path), c.new_bits);
        EXPECT_EQ(read_file(path), "new");
    }
}

// Whom the old file refused, by its bits or by an ACL entry of his own, the
// new one refuses too when its owner saves it, whether or not the owner may
// keep its group.
TEST_F(FileOpsSave, WhomTheOldFileRefusedTheSavedOneRefusesToo)
{
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need the super-user";
    constexpr uid_t kRefused = 4321;
    constexpr gid_t kRefusedGroup = 4321;
    const std::string refusing_entry = acl_bytes({{0x01, 6, kUndefined},
                                                  {0x02, 0, kRefused},
                                                  {0x04, 4, kUndefined},
                                                  {0x10, 4, kUndefined},
                                                  {0x20, 4, kUndefined}});
    const struct {
        const char* what;
        gid_t group;
        mode_t bits;
        std::string acl;
    } cases[] = {
        {"a 604 file of a group that the refused user is in and its owner is not", kRefusedGroup, 0604, ""},
        {"a 644 file of its owner's group whose ACL refuses a user", kOtherGroup, 0644, refusing_entry},
        {"a 644 file of a group its owner is not in whose ACL refuses a user", 0, 0644, refusing_entry},
    };
    const std::string path = other_users_settings(scratch);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_other_users_file(path, c.group, c.bits);
        if (!c.acl.empty() && setxattr(path.c_str(), kAccessAcl, c.acl.data(), c.acl.size(), 0) != 0)
            GTEST_SKIP() << "this file system takes no ACL (" << strerror(errno) << ")";
        ASSERT_FALSE(readable_by(path, kRefused, kRefusedGroup, {kRefusedGroup}));
        ASSERT_TRUE(saved_in_a_child(path, true));
        EXPECT_EQ(read_file(path), "new");
        EXPECT_FALSE(readable_by(path, kRefused, kRefusedGroup, {kRefusedGroup})) << permission_bits(path);
        EXPECT_TRUE(readable_by(path, kOtherUser, kOtherGroup));
    }
}

namespace {

// What a settings file may be a link to, made at path; false when this
// system or user cannot make it. An open descriptor it needs (a pipe's
// reader, a bound socket) goes to *kept.
using Maker = bool (*)(const std::string& path, int* kept);

bool make_null_device(const std::string& path, int*)
{
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

bool make_block_device(const std::string& path, int*)
{
    // A loop device number no loop device has: nothing behind it.
    return mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 250)) == 0;
}

bool make_pipe(const std::string& path, int*)
{
    return mkfifo(path.c_str(), 0600) == 0;
}

bool make_read_pipe(const std::string& path, int* kept)
{
    return make_pipe(path, kept) && (*kept = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0;
}

bool make_socket(const std::string& path, int* kept)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    *kept = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return *kept >= 0 && bind(*kept, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool make_folder_at(const std::string& path, int*)
{
    return mkdir(path.c_str(), 0755) == 0;
}

mode_t kind_of(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

struct NoPlainFile {
    const char* what;
    Maker make;
    mode_t kind;
    const char* refusal;  // null: written in place
};

const NoPlainFile kNoPlainFiles[] = {
    {"a character device", make_null_device, S_IFCHR, nullptr},
    {"a pipe with a reader", make_read_pipe, S_IFIFO, nullptr},
    {"a pipe with no reader", make_pipe, S_IFIFO, "Is a named pipe with no reader"},
    {"a block device", make_block_device, S_IFBLK, "Is a block device"},
    {"a socket", make_socket, S_IFSOCK, "Is a socket"},
    {"a folder", make_folder_at, S_IFDIR, "Is a directory"},
};

void PrintTo(const NoPlainFile& target, std::ostream* out)
{
    *out << target.what;
}

class FileOpsSaveThroughALink : public ::testing::TestWithParam<NoPlainFile> {
protected:
    ScratchFolder scratch;
};

std::string target_name(const testing::TestParamInfo<NoPlainFile>& info)
{
    return test_name_of(info.param.what);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(To, FileOpsSaveThroughALink, testing::ValuesIn(kNoPlainFiles), target_name);

// A settings file may be a link to /dev/null (to keep nothing) or to a pipe
// that a tool reads. What the link leads to is written where it stands and
// stays what it is; what cannot be written so is refused in one line, at
// once: a save never waits for a pipe's reader. A case this system or user
// cannot make is skipped.
TEST_P(FileOpsSaveThroughALink, WhatIsNoPlainFileIsNeverReplaced)
{
    const NoPlainFile& c = GetParam();
    make_folder(scratch / "local");
    const std::string path = scratch / "local/zorblitrally.prf";
    ASSERT_EQ(symlink("../target", path.c_str()), 0);
    const std::string target = scratch / "target";
    int kept = -1;
    if (!c.make(target, &kept)) {
        const int reason = errno;
        if (kept >= 0) close(kept);
        GTEST_SKIP() << c.what << " cannot be made here (" << strerror(reason) << ")";
    }
    testing::internal::CaptureStdout();
    std::future<bool> saving = std::async(std::launch::async, [&] { return save(path, "new"); });
    if (saving.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A reader opened at last lets a blocked opening of the pipe go on.
        const int reader = open(target.c_str(), O_RDONLY | O_NONBLOCK);
        saving.wait();
        if (reader >= 0) close(reader);
        testing::internal::GetCapturedStdout();
        if (kept >= 0) close(kept);
        FAIL() << "the save waited";
    }
    const bool saved = saving.get();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(saved, c.refusal == nullptr);
    EXPECT_EQ(output, c.refusal ? "ERROR: Couldn't open file for write " + path + " (" + c.refusal + ")\n" : "");
    EXPECT_EQ(kind_of(target), c.kind);
    EXPECT_EQ(link_text(path), "../target");
    if (c.kind == S_IFIFO && !c.refusal) {
        char bytes[16] = {};
        EXPECT_EQ(read(kept, bytes, sizeof bytes), 3);
        EXPECT_STREQ(bytes, "new");
    }
    EXPECT_FALSE(any_file_ending_in(scratch.path(), ".tmp"));
    EXPECT_FALSE(any_file_ending_in(scratch / "local", ".tmp"));
    if (kept >= 0) close(kept);
}

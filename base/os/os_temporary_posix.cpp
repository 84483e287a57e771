// A save's temporary file: made so that nobody but its maker can open it
// before it is locked and has its rights, and removed by a later save only
// once nobody can still be writing it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "base/os/os.h"
#include "base/os/os_access.h"

// A file changed within these seconds may be one that its maker has not
// locked yet: a save locks its file at once, but a busy machine may stop it
// for a moment there, and some file systems keep times to a second or two.
constexpr double kSecondsToLock = 3.0;

static bool names_open_file(const char* path, int descriptor)
{
    struct stat named, opened;
    return lstat(path, &named) == 0 && fstat(descriptor, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

bool os_names_file(const char* path, FILE* file)
{
    return names_open_file(path, fileno(file));
}

// Unlinks the file just made at path (if path, which is empty for a file
// never named, still names it) and closes it, keeping the errno of the
// failure that gave it up.
static void discard_created(const std::string& path, int descriptor)
{
    const int reason = errno;
    if (names_open_file(path.c_str(), descriptor)) unlink(path.c_str());
    close(descriptor);
    errno = reason;
}

// Nobody but a process of the super-user's can reach a save's temporary file
// before it is locked, and a clean-up holds a lock only for a moment, so a
// lock held by someone else is waited for a second by the clock at most. A
// file system that has no locks (ENOLCK, EOPNOTSUPP, ENOSYS...) leaves the
// file unlocked and the save goes on: no other save can take it for a
// leftover, as none can lock it either. False, with errno set, when the lock
// stays held.
static bool lock_within_a_second(int descriptor)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        usleep(2000);
    }
    return true;
}

static std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the file made at path its rights: the old file's, or a new file's.
static bool give_rights(int descriptor, const std::string& path, const char* original, const struct stat* old)
{
    if (old) return os_give_rights_of_old_file(descriptor, original, *old);
    os_give_rights_of_new_file(descriptor, folder_of(path));
    return true;
}

// Names the unnamed file by the first of names that is free; false, with
// errno set (EEXIST when every name is taken), when none can be given.
static bool link_at_a_free_name(int descriptor, const std::vector<std::string>& names, std::string* made)
{
    const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
    for (const std::string& name : names) {
        if (linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *made = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The file is made unnamed in the names' folder and named only once it is
// locked and has its rights. With no old file it is made as any new file
// there, with the folder's default ACL or the umask, which nobody can see
// before it has a name. -1, with errno set, on failure; *named_instead when
// the failure was the unnamed file's alone (no such files on this file
// system, or no /proc to name one by).
static int create_unnamed(const std::vector<std::string>& names, const char* original, const struct stat* old,
                          std::string* made, bool* named_instead)
{
    const int descriptor = open(folder_of(names.front()).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, old ? 0600 : 0666);
    *named_instead = descriptor < 0;
    if (descriptor < 0) return -1;
    if (lock_within_a_second(descriptor) && (!old || os_give_rights_of_old_file(descriptor, original, *old))) {
        if (link_at_a_free_name(descriptor, names, made)) return descriptor;
        *named_instead = errno != EEXIST;
    }
    discard_created(*made, descriptor);
    return -1;
}

// Where there are no unnamed files: the file is made under the first free
// name, its owner's alone, locked, and given its rights only then. Another
// save's clean-up leaves a file so new alone; should it have been stopped so
// long that one took it for a leftover all the same, the name no longer
// names it once it is locked, and another is made.
static int create_named(const std::vector<std::string>& names, const char* original, const struct stat* old,
                        std::string* made)
{
    for (const std::string& name : names) {
        const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno == EEXIST) continue;
        if (descriptor < 0) return -1;
        if (!lock_within_a_second(descriptor)) {
            discard_created(name, descriptor);
            return -1;
        }
        if (!names_open_file(name.c_str(), descriptor)) {
            close(descriptor);
            continue;
        }
        if (!give_rights(descriptor, name, original, old)) {
            discard_created(name, descriptor);
            return -1;
        }
        *made = name;
        return descriptor;
    }
    errno = EEXIST;
    return -1;
}

FILE* os_create_locked(const std::vector<std::string>& names, const char* original)
{
    std::string made;
    struct stat status;
    const struct stat* old = stat(original, &status) == 0 ? &status : nullptr;
    bool named_instead = false;
    int descriptor = create_unnamed(names, original, old, &made, &named_instead);
    if (descriptor < 0 && named_instead) descriptor = create_named(names, original, old, &made);
    if (descriptor < 0) return nullptr;
    FILE* file = fdopen(descriptor, "wb");
    if (!file) discard_created(made, descriptor);
    return file;
}

// Seconds since the file's status or bytes last changed; a time ahead of
// the clock (another machine's, on a network file system) counts as now.
static double seconds_since_change(const struct stat& info)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec& changed = info.st_ctim.tv_sec >= info.st_mtim.tv_sec ? info.st_ctim : info.st_mtim;
    return double(now.tv_sec - changed.tv_sec) + double(now.tv_nsec - changed.tv_nsec) * 1e-9;
}

void os_remove_unlocked(const char* path)
{
    // Only a plain file is opened: opening a pipe or a device could block or
    // act on it.
    struct stat info;
    if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) return;
    const int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return;
    // A file so new may not be locked yet; a locked one is still written.
    // Once the lock is taken, the name must still be that file's.
    struct stat opened;
    if (fstat(descriptor, &opened) == 0 && seconds_since_change(opened) >= kSecondsToLock &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 && names_open_file(path, descriptor))
        unlink(path);
    close(descriptor);
}

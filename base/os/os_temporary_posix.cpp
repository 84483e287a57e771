// A save's temporary file: made so that nobody but its maker's user can open
// it before it is locked and has its rights (nobody but its maker, where it
// can be made without a name), and removed by a later save only once nobody
// can still be writing it.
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

// Nobody but a process of the super-user's can reach a save's unnamed
// temporary file before it is locked. A named one, its maker's user alone
// may open, and a clean-up holds a lock only for a moment. So a lock held by
// someone else is waited for a second by the clock at most. A file system
// that has no locks (ENOLCK, EOPNOTSUPP, ENOSYS...) leaves the file unlocked
// and the save goes on: no other save can take it for a leftover, as none
// can lock it either. False, with errno set, when the lock stays held.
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

// What a plain create gives in the names' folder, from a file made so under
// a free name and removed at once: the file system alone knows how it weighs
// the umask against the folder's default ACL (through FUSE the umask comes
// first, on others a default ACL leaves it out). False when no such file
// could be made or looked at.
static bool rights_of_a_plain_create(const std::function<std::string()>& next_name, OsRights* rights)
{
    for (int tries = 0; tries < kNameTries; ++tries) {
        const std::string name = next_name();
        const int made = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (made < 0 && errno == EEXIST) continue;
        if (made < 0) return false;
        const bool read = os_read_rights_of_open_file(made, name.c_str(), rights);
        discard_created(name, made);
        return read;
    }
    return false;
}

// Gives the file made under a name its rights: the old file's, or what a
// plain create there gives; where that cannot be learnt, it stays its
// owner's alone.
static bool give_rights(int descriptor, const OsRights* old, const std::function<std::string()>& next_name)
{
    if (old) return os_give_rights(descriptor, *old);
    OsRights plain;
    return !rights_of_a_plain_create(next_name, &plain) || os_give_rights(descriptor, plain);
}

// Names the unnamed file by the first name that is free; false, with errno
// set (EEXIST when every name tried was taken), when none can be given.
static bool link_at_a_free_name(int descriptor, const std::function<std::string()>& next_name, std::string* made)
{
    const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
    for (int tries = 0; tries < kNameTries; ++tries) {
        const std::string name = next_name();
        if (linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *made = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The file is made unnamed in the folder and named only once it is locked
// and has its rights. With no old file it is made as any new file there,
// with the folder's default ACL or the umask, which nobody can see before it
// has a name. -1, with errno set, on failure; *named_instead when the
// failure was the unnamed file's alone (no such files on this file system,
// or no /proc to name one by).
static int create_unnamed(const std::string& folder, const std::function<std::string()>& next_name,
                          const OsRights* old, std::string* made, bool* named_instead)
{
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, old ? 0600 : 0666);
    *named_instead = descriptor < 0;
    if (descriptor < 0) return -1;
    if (lock_within_a_second(descriptor) && (!old || os_give_rights(descriptor, *old))) {
        if (link_at_a_free_name(descriptor, next_name, made)) return descriptor;
        *named_instead = errno != EEXIST;
    }
    discard_created(*made, descriptor);
    return -1;
}

// Where there are no unnamed files: the file is made under a free name, its
// owner's alone, locked, and given its rights only then. Another save's
// clean-up leaves a file so new alone; should it have been stopped so long
// that one took it for a leftover all the same, the name no longer names it
// once it is locked, and another is made.
static int create_named(const std::function<std::string()>& next_name, const OsRights* old, std::string* made)
{
    for (int tries = 0; tries < kNameTries; ++tries) {
        const std::string name = next_name();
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
        if (!give_rights(descriptor, old, next_name)) {
            discard_created(name, descriptor);
            return -1;
        }
        *made = name;
        return descriptor;
    }
    errno = EEXIST;
    return -1;
}

FILE* os_create_locked(const std::function<std::string()>& next_name, const char* original, std::string* made)
{
    OsRights rights;
    const OsOldFile old = os_read_rights_of_old_file(original, &rights);
    if (old == OsOldFile::unreadable) return nullptr;
    const OsRights* old_rights = old == OsOldFile::read ? &rights : nullptr;
    made->clear();
    bool named_instead = false;
    int descriptor = create_unnamed(folder_of(original), next_name, old_rights, made, &named_instead);
    if (descriptor < 0 && named_instead) descriptor = create_named(next_name, old_rights, made);
    if (descriptor < 0) return nullptr;
    FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        discard_created(*made, descriptor);
        made->clear();
    }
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

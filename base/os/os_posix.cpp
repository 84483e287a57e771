#include "base/os/os.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <strings.h>

// What the last failed open or lookup said; dlerror forgets its text once
// read, and knows nothing of a symbol that only another library defines.
static std::string libraryError;

static void keep_library_error()
{
    const char* error = dlerror();
    libraryError = error ? error : "";
}

void* os_library_open(const char* path)
{
    // Plug-in code may still run from static destructors at exit, so a
    // library stays mapped even once its handle is closed.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) keep_library_error();
    return library;
}

// Only symbols the library itself defines count: a lookup by handle would
// also search its dependencies, where the C library exports names such as
// "shutdown".
void* os_library_symbol(void* library, const char* name)
{
    if (!library) return nullptr;
    void* symbol = dlsym(library, name);
    if (!symbol) {
        keep_library_error();
        return nullptr;
    }
    link_map* own = nullptr;
    link_map* holder = nullptr;
    Dl_info info;
    if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 ||
        !dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP)) {
        keep_library_error();
        return nullptr;
    }
    if (holder == own) return symbol;
    libraryError = std::string(own->l_name) + ": undefined symbol: " + name;
    return nullptr;
}

void os_library_close(void* library)
{
    if (library) dlclose(library);
}

const char* os_library_error()
{
    return libraryError.c_str();
}

static bool entry_is_folder(const std::string& folder, const dirent* entry)
{
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    struct stat info;
    const std::string path = folder + "/" + entry->d_name;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool os_list_directory(const char* folder, std::vector<OsDirectoryEntry>& entries)
{
    DIR* directory = opendir(folder);
    if (!directory) return false;
    while (const dirent* entry = readdir(directory))
        entries.push_back({entry->d_name, entry_is_folder(folder, entry)});
    closedir(directory);
    // Listings come in name order, as callers rely on; readdir gives no order.
    std::sort(entries.begin(), entries.end(), [](const OsDirectoryEntry& a, const OsDirectoryEntry& b) {
        const int folded = strcasecmp(a.name.c_str(), b.name.c_str());
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return true;
}

bool os_create_directory(const char* path)
{
    return mkdir(path, 0755) == 0;
}

bool os_path_exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

static bool same_file(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool os_same_file(const char* a, const char* b)
{
    struct stat first, second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && same_file(first, second);
}

std::string os_program_path()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    return std::string(path, size_t(length));
}

std::string os_working_folder()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string();
}

bool os_flush_to_disk(FILE* file)
{
    return fflush(file) == 0 && fsync(fileno(file)) == 0;
}

unsigned long os_process_id()
{
    return static_cast<unsigned long>(getpid());
}

// As many links as the system itself follows in one path.
constexpr int kMostLinksFollowed = 40;

bool os_link_destination(const std::string& path, std::string* destination)
{
    std::string current = path;
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *destination = current;
            return true;
        }
        char text[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), text, sizeof text);
        if (length < 0) return false;
        if (size_t(length) == sizeof text) {
            errno = ENAMETOOLONG;
            return false;
        }
        // A relative link is read from the folder that holds it.
        const std::string target(text, size_t(length));
        const size_t slash = current.rfind('/');
        current = target[0] == '/' || slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
    }
    errno = ELOOP;
    return false;
}

// Whether path still names the file open as descriptor.
static bool names_open_file(const char* path, int descriptor)
{
    struct stat named, opened;
    return lstat(path, &named) == 0 && fstat(descriptor, &opened) == 0 && same_file(named, opened);
}

// Unlinks the file just made at path (if path still names it) and closes it,
// keeping the errno of the failure that gave it up.
static void discard_created(const char* path, int descriptor)
{
    const int reason = errno;
    if (names_open_file(path, descriptor)) unlink(path);
    close(descriptor);
    errno = reason;
}

static void close_keeping_errno(int descriptor)
{
    const int reason = errno;
    close(descriptor);
    errno = reason;
}

// Nobody but a process of the super-user's can reach a save's temporary file
// before it is locked, so a lock held by someone else is waited for a second
// at most. A file system that has no locks (ENOLCK, EOPNOTSUPP, ENOSYS...)
// leaves the file unlocked and the save goes on: no other save can take it
// for a leftover, as none can lock it either. False, with errno set, when the
// lock stays held.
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

static const char* const kAccessAcl = "system.posix_acl_access";

enum class AclRead { none, read, unknown };

static AclRead read_access_acl(const char* path, std::vector<char>* acl)
{
    const ssize_t size = getxattr(path, kAccessAcl, nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP ? AclRead::none : AclRead::unknown;
    acl->resize(size_t(size));
    const ssize_t read = getxattr(path, kAccessAcl, acl->data(), acl->size());
    if (read < 0) return errno == ENODATA ? AclRead::none : AclRead::unknown;
    acl->resize(size_t(read));
    return AclRead::read;
}

// The old file's owner and group where this process may give them; false
// when the new file has a group the old one did not have.
static bool carry_owner_and_group(int descriptor, const struct stat& old)
{
    if (fchown(descriptor, old.st_uid, old.st_gid) == 0) return true;
    return fchown(descriptor, uid_t(-1), old.st_gid) == 0;
}

// The one way to read the mask sets it for a moment; the program makes no
// file on another thread meanwhile.
static mode_t process_umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Gives the new file what the old one at original had: its owner, group,
// read, write and execute bits (never a set-id or sticky bit) and access
// ACL, so that nobody may read or write it who could not read or write the
// old one. Without a group of the old file's, or an ACL that cannot be
// carried over, the group's bits are cleared. A file system without some of
// these refuses them, and the file keeps what it has. With nothing at
// original the file gets the usual mode for new files.
static void give_attributes_of(int descriptor, const char* original)
{
    struct stat old;
    if (stat(original, &old) != 0) {
        fchmod(descriptor, 0666 & ~process_umask());
        return;
    }
    std::vector<char> acl;
    const AclRead found = read_access_acl(original, &acl);
    const bool group_kept = carry_owner_and_group(descriptor, old);
    const mode_t bits = group_kept && found != AclRead::unknown ? old.st_mode & 0777 : old.st_mode & 0707;
    // An ACL the folder's default gave the new file is no part of the old one.
    fremovexattr(descriptor, kAccessAcl);
    fchmod(descriptor, bits);
    if (found == AclRead::read && group_kept && fsetxattr(descriptor, kAccessAcl, acl.data(), acl.size(), 0) != 0)
        fchmod(descriptor, bits & 0707);
}

// A file made with no permission bits is locked first and given its own bits
// only then, so that nobody but its maker and the super-user can open it
// meanwhile, and another save takes it for no leftover.
static bool lock_and_give_attributes(int descriptor, const char* original)
{
    if (!lock_within_a_second(descriptor)) return false;
    give_attributes_of(descriptor, original);
    return true;
}

static std::string folder_of(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (!slash) return ".";
    return slash == path ? "/" : std::string(path, size_t(slash - path));
}

static bool link_unnamed(int descriptor, const char* path)
{
    const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
    return linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}

// The file is made unnamed in path's folder and named only once it is locked
// and has its attributes. -1, with errno set, when that fails for a reason
// that making it under its name would share.
static int create_unnamed(const char* path, const char* original, bool* tried)
{
    const int descriptor = open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0);
    *tried = descriptor >= 0;
    if (descriptor < 0) return -1;
    if (lock_and_give_attributes(descriptor, original) && link_unnamed(descriptor, path)) return descriptor;
    close_keeping_errno(descriptor);
    return -1;
}

// Where the file system has no unnamed files, or no way to name one.
static int create_named(const char* path, const char* original)
{
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    if (descriptor < 0) return -1;
    if (lock_and_give_attributes(descriptor, original)) return descriptor;
    discard_created(path, descriptor);
    return -1;
}

FILE* os_create_locked(const char* path, const char* original)
{
    bool tried = false;
    int descriptor = create_unnamed(path, original, &tried);
    // A name already taken, or a lock held, would stop the named file too.
    if (descriptor < 0 && (!tried || (errno != EEXIST && errno != EWOULDBLOCK)))
        descriptor = create_named(path, original);
    if (descriptor < 0) return nullptr;
    FILE* file = fdopen(descriptor, "wb");
    if (!file) discard_created(path, descriptor);
    return file;
}

void os_remove_unlocked(const char* path)
{
    // Only a plain file is opened: opening a pipe or a device could block or
    // act on it.
    struct stat info;
    if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) return;
    const int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return;
    // Without permission bits, it is a save's file not yet locked. Locked, it
    // is still written; and once the lock is taken the name must still be
    // that file's.
    struct stat opened;
    if (fstat(descriptor, &opened) == 0 && (opened.st_mode & 0777) != 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        names_open_file(path, descriptor))
        unlink(path);
    close(descriptor);
}

OsFileKind os_file_kind(const char* path)
{
    struct stat info;
    if (lstat(path, &info) != 0) return OsFileKind::none;
    if (S_ISREG(info.st_mode)) return OsFileKind::plain;
    if (S_ISCHR(info.st_mode)) return OsFileKind::character_device;
    if (S_ISFIFO(info.st_mode)) return OsFileKind::pipe;
    if (S_ISBLK(info.st_mode)) return OsFileKind::block_device;
    if (S_ISSOCK(info.st_mode)) return OsFileKind::socket;
    if (S_ISDIR(info.st_mode)) return OsFileKind::folder;
    return OsFileKind::other;
}

static bool is_written_in_place(const struct stat& info)
{
    return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
}

FILE* os_open_in_place(const char* path)
{
    const int descriptor = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat info;
    // Something else put there since it was looked at: a plain file must be
    // replaced, not written over.
    if (fstat(descriptor, &info) != 0 || !is_written_in_place(info)) {
        close(descriptor);
        errno = EAGAIN;
        return nullptr;
    }
    FILE* file = fdopen(descriptor, "wb");
    if (!file) close_keeping_errno(descriptor);
    return file;
}

bool os_written_in_place(FILE* file)
{
    struct stat info;
    return fstat(fileno(file), &info) == 0 && is_written_in_place(info);
}

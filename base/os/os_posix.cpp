#include "base/os/os.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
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

// Where the system refuses its generator (an old kernel, a strict container
// filter), its device serves; with neither, the clock and a count still give
// each call a number of its own.
uint64_t os_random_number()
{
    uint64_t number = 0;
    if (getrandom(&number, sizeof number, GRND_NONBLOCK) == ssize_t(sizeof number)) return number;
    const int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    const bool read_whole = device >= 0 && read(device, &number, sizeof number) == ssize_t(sizeof number);
    if (device >= 0) close(device);
    if (read_whole) return number;
    static std::atomic<uint64_t> count{0};
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (uint64_t(now.tv_sec) * 1000000007u) ^ uint64_t(now.tv_nsec) ^ (++count << 40);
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

static void close_keeping_errno(int descriptor)
{
    const int reason = errno;
    close(descriptor);
    errno = reason;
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

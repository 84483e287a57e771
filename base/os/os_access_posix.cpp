#include "base/os/os_access.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/os/os.h"

static const char* const kAccessAcl = "system.posix_acl_access";

// An ACL as the system keeps it in that attribute: a version word, then a
// tag, the permission bits and an id for each entry.
constexpr uint32_t kAclVersion = 2;
constexpr size_t kAclHeaderBytes = 4;
constexpr size_t kAclEntryBytes = 8;
enum AclTag : uint16_t { kNamedUser = 0x02, kGroupObject = 0x04, kNamedGroup = 0x08, kMask = 0x10, kOther = 0x20 };

struct AclEntry {
    uint16_t tag;
    uint16_t bits;
    uint32_t id;
};

enum class AclRead { none, read, unknown };

// The access ACL of the file at path; unknown keeps in errno why it failed.
static AclRead read_acl(const char* path, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    const ssize_t size = getxattr(path, kAccessAcl, nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP ? AclRead::none : AclRead::unknown;
    bytes->resize(size_t(size));
    const ssize_t read = getxattr(path, kAccessAcl, bytes->data(), bytes->size());
    if (read < 0) {
        bytes->clear();
        return errno == ENODATA ? AclRead::none : AclRead::unknown;
    }
    bytes->resize(size_t(read));
    return AclRead::read;
}

static bool parse_acl(const std::vector<uint8_t>& bytes, std::vector<AclEntry>* entries)
{
    if (bytes.size() < kAclHeaderBytes || (bytes.size() - kAclHeaderBytes) % kAclEntryBytes != 0 ||
        load_u32_le(bytes.data()) != kAclVersion)
        return false;
    for (size_t at = kAclHeaderBytes; at < bytes.size(); at += kAclEntryBytes)
        entries->push_back({load_u16_le(&bytes[at]), load_u16_le(&bytes[at + 2]), load_u32_le(&bytes[at + 4])});
    return true;
}

// The least that anyone but the owner could do with the file, as one read,
// write and execute triple: the group's, the others', and with an ACL each
// named user's and group's as its mask lets them. Nothing when the ACL is
// unknown.
static mode_t least_beside_owner(const OsRights& rights)
{
    const mode_t mode = rights.status.st_mode;
    mode_t least = mode & (mode >> 3) & 07;
    if (!rights.acl_known) return 0;
    if (rights.acl.empty()) return least;
    std::vector<AclEntry> entries;
    if (!parse_acl(rights.acl, &entries)) return 0;
    mode_t mask = 07;
    for (const AclEntry& entry : entries)
        if (entry.tag == kMask) mask = entry.bits & 07;
    for (const AclEntry& entry : entries)
        if (entry.tag == kNamedUser || entry.tag == kGroupObject || entry.tag == kNamedGroup)
            least &= entry.bits & mask;
        else if (entry.tag == kOther)
            least &= entry.bits;
    return least;
}

// The owner and group where this process may give them; false when the new
// file has a group the other did not have.
static bool carry_owner_and_group(int descriptor, const struct stat& status)
{
    if (fchown(descriptor, status.st_uid, status.st_gid) == 0) return true;
    return fchown(descriptor, uid_t(-1), status.st_gid) == 0;
}

// The bits are given, or the file keeps bits its owner can read and write: a
// save never stands over a file that its owner cannot read.
static bool give_bits(int descriptor, mode_t bits)
{
    if (fchmod(descriptor, bits) == 0) return true;
    const int reason = errno;
    struct stat now;
    if (fstat(descriptor, &now) == 0 && ((now.st_mode & 0777) == bits || (now.st_mode & 0600) == 0600)) return true;
    errno = reason;
    return false;
}

// The ACL goes on before the bits: setting it gives the file its final bits
// at once, while bits given first would open the file for a moment to a
// group that the ACL's entries keep out.
bool os_give_rights(int descriptor, const OsRights& rights)
{
    // An ACL the folder's default gave the new file is none of the other's.
    fremovexattr(descriptor, kAccessAcl);
    const bool group_kept = carry_owner_and_group(descriptor, rights.status);
    const bool acl_kept =
        rights.acl_known &&
        (rights.acl.empty() ||
         (group_kept && fsetxattr(descriptor, kAccessAcl, rights.acl.data(), rights.acl.size(), 0) == 0));
    if (group_kept && acl_kept) return give_bits(descriptor, rights.status.st_mode & 0777);
    const mode_t least = least_beside_owner(rights);
    return give_bits(descriptor, (rights.status.st_mode & 0700) | (least << 3) | least);
}

// The ACL is read through /proc, where the descriptor leads to the very file
// it holds whatever has been renamed over its name since; without /proc, by
// its name.
bool os_read_rights_of_open_file(int descriptor, const char* path, OsRights* rights)
{
    if (fstat(descriptor, &rights->status) != 0) return false;
    const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
    const char* by = access("/proc/self/fd", F_OK) == 0 ? opened.c_str() : path;
    const AclRead found = read_acl(by, &rights->acl);
    rights->acl_known = found != AclRead::unknown;
    return rights->acl_known || errno != ENOENT;
}

static bool listed_in_its_folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<OsDirectoryEntry> entries;
    if (!os_list_directory(folder.c_str(), entries)) return false;
    for (const OsDirectoryEntry& entry : entries)
        if (entry.name == name) return true;
    return false;
}

// One look at the file at path, from one opening of it that reads nothing
// (O_PATH); again when the name or the file it led to was gone a moment.
enum class Look { none, read, unreadable, again };

static Look look_at_old_file(const char* path, OsRights* rights)
{
    const int descriptor = open(path, O_PATH | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno != ENOENT) return Look::unreadable;
        return listed_in_its_folder(path) ? Look::again : Look::none;
    }
    const bool read = os_read_rights_of_open_file(descriptor, path, rights);
    const int reason = errno;
    close(descriptor);
    errno = reason;
    if (read) return Look::read;
    return reason == ENOENT ? Look::again : Look::unreadable;
}

OsOldFile os_read_rights_of_old_file(const char* path, OsRights* rights)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        switch (look_at_old_file(path, rights)) {
        case Look::none: return OsOldFile::none;
        case Look::read: return OsOldFile::read;
        case Look::unreadable: return OsOldFile::unreadable;
        case Look::again: break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = ENOENT;
            return OsOldFile::unreadable;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

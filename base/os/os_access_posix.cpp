#include "base/os/os_access.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/bytes.h"

static const char* const kAccessAcl = "system.posix_acl_access";
static const char* const kDefaultAcl = "system.posix_acl_default";

// An ACL as the system keeps it in those attributes: a version word, then a
// tag, the permission bits and an id for each entry.
constexpr uint32_t kAclVersion = 2;
constexpr size_t kAclHeaderBytes = 4;
constexpr size_t kAclEntryBytes = 8;
enum AclTag : uint16_t { kUserObject = 0x01, kNamedUser = 0x02, kGroupObject = 0x04, kNamedGroup = 0x08, kMask = 0x10, kOther = 0x20 };

struct AclEntry {
    uint16_t tag;
    uint16_t bits;
    uint32_t id;
};

enum class AclRead { none, read, unknown };

static AclRead read_acl(const char* path, const char* kind, std::vector<uint8_t>* bytes)
{
    const ssize_t size = getxattr(path, kind, nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP ? AclRead::none : AclRead::unknown;
    bytes->resize(size_t(size));
    const ssize_t read = getxattr(path, kind, bytes->data(), bytes->size());
    if (read < 0) return errno == ENODATA ? AclRead::none : AclRead::unknown;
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

static std::vector<uint8_t> acl_bytes(const std::vector<AclEntry>& entries)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    out.u32(kAclVersion);
    for (const AclEntry& entry : entries) {
        out.u16(entry.tag);
        out.u16(entry.bits);
        out.u32(entry.id);
    }
    return bytes;
}

// The least that anyone but the owner could do with the old file, as one
// read, write and execute triple: the group's, the others', and with an ACL
// each named user's and group's as its mask lets them. Nothing when the ACL
// cannot be read.
static mode_t least_beside_owner(const struct stat& old, AclRead found, const std::vector<uint8_t>& acl)
{
    mode_t least = old.st_mode & (old.st_mode >> 3) & 07;
    if (found == AclRead::none) return least;
    std::vector<AclEntry> entries;
    if (found == AclRead::unknown || !parse_acl(acl, &entries)) return 0;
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

// The old file's owner and group where this process may give them; false
// when the new file has a group the old one did not have.
static bool carry_owner_and_group(int descriptor, const struct stat& old)
{
    if (fchown(descriptor, old.st_uid, old.st_gid) == 0) return true;
    return fchown(descriptor, uid_t(-1), old.st_gid) == 0;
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
bool os_give_rights_of_old_file(int descriptor, const char* original, const struct stat& old)
{
    std::vector<uint8_t> acl;
    const AclRead found = read_acl(original, kAccessAcl, &acl);
    // An ACL the folder's default gave the new file is none of the old one's.
    fremovexattr(descriptor, kAccessAcl);
    const bool group_kept = carry_owner_and_group(descriptor, old);
    const bool acl_kept = found == AclRead::none ||
                          (found == AclRead::read && group_kept && fsetxattr(descriptor, kAccessAcl, acl.data(), acl.size(), 0) == 0);
    if (group_kept && acl_kept) return give_bits(descriptor, old.st_mode & 0777);
    const mode_t least = least_beside_owner(old, found, acl);
    return give_bits(descriptor, (old.st_mode & 0700) | (least << 3) | least);
}

// A create asks for read and write for all; the default ACL's entries for
// the owner, for others and its mask (or the group, without a mask) keep no
// more of them.
static void mask_as_a_create_does(std::vector<AclEntry>* entries)
{
    bool has_mask = false;
    for (const AclEntry& entry : *entries) has_mask = has_mask || entry.tag == kMask;
    const uint16_t masked = has_mask ? kMask : kGroupObject;
    for (AclEntry& entry : *entries)
        if (entry.tag == kUserObject || entry.tag == kOther || entry.tag == masked) entry.bits &= 06;
}

// Read from the system's account of this process: setting the mask to learn
// it would change it for every thread for that moment.
static bool read_umask(mode_t* mask)
{
    FILE* status = fopen("/proc/self/status", "re");
    if (!status) return false;
    char line[256];
    unsigned value = 0;
    bool found = false;
    while (!found && fgets(line, sizeof line, status)) found = sscanf(line, "Umask: %o", &value) == 1;
    fclose(status);
    *mask = mode_t(value) & 0777;
    return found;
}

void os_give_rights_of_new_file(int descriptor, const std::string& folder)
{
    std::vector<uint8_t> inherited;
    const AclRead found = read_acl(folder.c_str(), kDefaultAcl, &inherited);
    if (found == AclRead::read) {
        std::vector<AclEntry> entries;
        if (!parse_acl(inherited, &entries)) return;
        mask_as_a_create_does(&entries);
        const std::vector<uint8_t> acl = acl_bytes(entries);
        fsetxattr(descriptor, kAccessAcl, acl.data(), acl.size(), 0);
        return;
    }
    mode_t mask = 0;
    if (found == AclRead::none && read_umask(&mask)) fchmod(descriptor, 0666 & ~mask);
}

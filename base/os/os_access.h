// Who may open a save's new file: the rights its maker reads from the file
// it replaces and gives it before anyone but the maker's user can open it.
// Used by the temporary files' code alone.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

// A file's rights, all read from one opening of it.
struct OsRights {
    struct stat status;
    // Its access ACL as the system keeps it; empty for none.
    std::vector<uint8_t> acl;
    // False when the ACL could not be read.
    bool acl_known = true;
};

enum class OsOldFile { none, read, unreadable };
// Reads the rights of the file at path, never its bytes. A file system
// through FUSE may show nothing at a name for a moment while another program
// renames a file over it, and say that the file opened a moment before is
// gone: so long as the folder still lists the name, it is looked at again,
// for a second at most. None when nothing is there; unreadable, with errno
// set, when the rights cannot be read.
OsOldFile os_read_rights_of_old_file(const char* path, OsRights* rights);
// Reads the rights of the file open as descriptor, whose name is path; false,
// with errno set, when they cannot be read.
bool os_read_rights_of_open_file(int descriptor, const char* path, OsRights* rights);
// Gives the file open as descriptor the rights of another: its owner and
// group where this process may give them, its access ACL and its read, write
// and execute bits, never a set-id or sticky bit. Where the group or the ACL
// cannot be carried over, group and others get no more than the least that
// anyone but the owner had. False, with errno set, when the bits cannot be
// given and the file's owner could not read and write it.
bool os_give_rights(int descriptor, const OsRights& rights);

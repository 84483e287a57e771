// Who may open a save's new file: what its maker gives it while nobody but
// the maker can open it yet. Used by the temporary files' code alone.
#pragma once

#include <sys/stat.h>

#include <string>

// Gives the file open as descriptor what the old file at original (whose
// status is old) had: its owner and group where this process may give them,
// its access ACL and its read, write and execute bits, never a set-id or
// sticky bit. Where the group or the ACL cannot be carried over, group and
// others get no more than the least that anyone but the owner had. False,
// with errno set, when the bits cannot be given and the file's owner could
// not read and write it.
bool os_give_rights_of_old_file(int descriptor, const char* original, const struct stat& old);
// Gives the file open as descriptor, made with no rights but its owner's,
// what a plain create in folder gives: the folder's default ACL, else the
// umask's bits. Where neither can be learnt, it stays its owner's alone.
void os_give_rights_of_new_file(int descriptor, const std::string& folder);

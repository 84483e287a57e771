// The few operating-system services keelcore needs: shared libraries,
// directory listing and creation, and the running program's own path.
// Everything platform-specific stays behind these functions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct OsDirectoryEntry {
    std::string name;
    bool is_folder;
};

void* os_library_open(const char* path);
// Null also for a symbol that only a library this one needs defines.
void* os_library_symbol(void* library, const char* name);
void os_library_close(void* library);
// Why the last open or lookup that failed did: the system loader's words
// (a missing library, a missing symbol, a file that is not a library).
const char* os_library_error();

// Entries of a folder in name order (case folded first); false when the
// folder cannot be listed.
bool os_list_directory(const char* folder, std::vector<OsDirectoryEntry>& entries);
// Creates one folder; true only when it was created.
bool os_create_directory(const char* path);
// Whether anything is at path (file, folder, pipe...); nothing is opened.
bool os_path_exists(const char* path);
// Whether both paths name one and the same existing file, by any names.
bool os_same_file(const char* a, const char* b);
// The full path of the running program, or empty when unknown.
std::string os_program_path();
// The full path of the working folder, or empty when unknown.
std::string os_working_folder();
// Flushes what the stream holds and has the system put the file on the disk;
// false when either fails.
bool os_flush_to_disk(FILE* file);
// A number no other running process has.
unsigned long os_process_id();
// Where writing to path lands: path itself, or, when path is a symbolic link,
// the path its chain of links ends at (which need not exist yet). False, with
// errno set, for a chain that cannot be followed to its end.
bool os_link_destination(const std::string& path, std::string* destination);
// A number drawn from the system's source of randomness, which no other
// program can foresee.
uint64_t os_random_number();
// How many names a maker of new files tries before it gives up with EEXIST.
constexpr int kNameTries = 100;
// Creates a new file under a name that next_name makes, in that name's
// folder (each call may make another name; one already taken is passed
// over), never through a symbolic link nor over anything already there,
// locked until it is closed; *made is the name it has. It is made without a
// name where the file system allows, and named only once it is locked and
// has the rights of the file at original (its owner and group where this
// process may give them, its read, write and execute bits, never a set-id or
// sticky bit, and its access ACL), or what a plain create there gives when
// there is none. Until then nobody but its maker may open it, or, where it
// must be made under its name, nobody but its maker's user; and nobody may
// read or write it who could not read or write the old one. A lock someone
// else takes on it first is waited for a second at most; a file system
// without locks leaves it unlocked. Null, with errno set, when it cannot be
// made or locked (EEXIST when every name tried was taken), or when the old
// file's rights cannot be read.
FILE* os_create_locked(const std::function<std::string()>& next_name, const char* original, std::string* made);
// Whether path names the file open as file.
bool os_names_file(const char* path, FILE* file);
// Removes the plain file at path unless a program may still be writing it,
// in whatever pid namespace that program runs: its lock is held, or it
// changed too lately for its maker to have locked it yet.
void os_remove_unlocked(const char* path);

// What stands at path itself: none when nothing is there or it cannot be
// looked at; other for anything not named here, a symbolic link included.
enum class OsFileKind { none, plain, character_device, pipe, block_device, socket, folder, other };
OsFileKind os_file_kind(const char* path);
// Opens the character device or the named pipe at path for writing where it
// stands, never waiting: null, with errno set, for a pipe with no reader
// (ENXIO) or anything else found there.
FILE* os_open_in_place(const char* path);

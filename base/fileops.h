// File operations: whole-file reading, opening streams for the engine's active
// file, existence, copying, extension tests, listing and creating folders, and
// splitting path names. Both '/' and '\\' separate folders.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/keel.h"

class modFileOperations;

// One name of a folder listing; the caller frees name with delete[] and the
// node with delete.
struct FileNameNode {
    char* name;
    FileNameNode* next;
};

KEEL_API modFileOperations* __mFileOps_instance();
// The whole file in a new[] buffer with a terminating NUL; null on failure.
KEEL_API char* __mFileOps_create_string_from_file(const char* path);
// The same, with the count of bytes read in *length, for text that may hold
// 0 bytes of its own.
KEEL_SHARED char* __mFileOps_create_bytes_from_file(const char* path, size_t* length);
// Appends every byte left in the stream to bytes; false when reading failed
// (a folder, a device error, or more than memory holds).
KEEL_SHARED bool __mFileOps_read_stream(FILE* file, std::vector<uint8_t>& bytes);
KEEL_API void __mFileOps_open_for_read(FILE** out, const char* path);
// A failure prints "ERROR: Couldn't open file for write <path> (<reason>)".
KEEL_API void __mFileOps_open_for_write(FILE** out, const char* path);
KEEL_API int __mFileOps_close(FILE* file);
// True when anything is at path; the path is never opened, so a file the
// user may not read or a named pipe exists too.
KEEL_API bool __mFileOps_file_exists(const char* path);
// Replaces destination with the bytes of source, as a replacement (below): a
// copy cut short never stands at destination. A missing source, a destination
// that is the source itself or one that cannot be created leaves it untouched
// and prints nothing; a failed write prints one ERROR line.
KEEL_API void __mFileOps_file_copy(const char* destination, const char* source);
// The same copy, with a destination that cannot be created reported as
// __mFileOps_open_replacement reports it; true when destination holds the
// source's bytes afterwards.
KEEL_SHARED bool __mFileOps_file_copy_reported(const char* destination, const char* source);
KEEL_API bool __mFileOps_check_for_extension(const char* name, const char* extension);
// extensions: entries separated by ';', ".*" for every file, "" for folders only.
KEEL_API FileNameNode* __mFileOps_collect_files(const char* folder, const char* extensions);
KEEL_API bool __mFileOps_create_directory(const char* path);
// The path splitters write at most kMaxNameBytes (extension, file name) or
// kMaxPathBytes (folder) bytes to out, terminator included; longer parts are cut.
KEEL_API void __mFileOps_get_pathname_extention(char* out, const char* path);
KEEL_API void __mFileOps_get_pathname_filename(char* out, const char* path);
KEEL_API void __mFileOps_get_pathname_path(char* out, const char* path);

// Saving a whole file: the new bytes go to a temporary file beside path
// (path + "." + the process number + "-" + a number drawn for this save +
// ".tmp"), which is put on the disk and only then renamed over path. A
// failed write or a kill at any moment leaves the old file or the new one at
// path, never a mix. The temporary file is made new, never through a link
// nor over anything already there, and is locked before anyone but its
// maker's user can open it and until its rename; one left by a kill is never
// read, and the next save of the same file removes it once its lock is free
// and it is a few seconds old, whichever program or pid namespace left it
// (any plain file named path + "." + a number + ".tmp", or with "-" and
// another number after the first, is taken for one). When path is a symbolic
// link, the file it points to is the one replaced and the link stays; the
// new file keeps the old one's owner and group where the saving program may
// give them, its access ACL, and its read, write and execute bits (never a
// set-id or sticky bit), from before it has a name, and where the group or
// the ACL cannot be kept, group and others get no more than the least that
// anyone but the owner had. A first save gives what a plain create in that
// folder gives, or, where that cannot be learnt or given, no more than its
// owner's rights. A character device or a named pipe with a reader at the
// end of path's links is written in place, never replaced; anything else
// there that is no plain file fails the save at once.

// A save under way: the stream its bytes go to, and what its commit needs.
struct FileReplacement {
    FILE* file = nullptr;
    // The path the save was asked for, and the file it replaces there: path
    // itself or the end of its links.
    std::string path, target;
    // The temporary file's name; empty for a device or a pipe written in place.
    std::string temporary;
};

// Opens the temporary file for path (or the device or pipe it leads to) for
// writing; false when it cannot be created, after one line "ERROR: Couldn't
// open file for write <path> (<reason>)".
KEEL_SHARED bool __mFileOps_open_replacement(const std::string& path, FileReplacement* save);
// Renames the save's temporary file over its target when written is true,
// the writes and the flush to the disk succeeded and path still leads to
// that target, then closes it (a device or a pipe is flushed and closed).
// Otherwise the temporary file is removed and path is left as it was. Any
// failure, a failed close included, prints one line "ERROR: Couldn't write
// file <path> (<reason>)"; false.
KEEL_SHARED bool __mFileOps_commit_replacement(FileReplacement* save, bool written);
// Replaces path with size bytes in that way. False on failure.
KEEL_SHARED bool __mFileOps_replace_file(const std::string& path, const void* bytes, size_t size);

constexpr int kMaxNameBytes = 64;
constexpr int kMaxPathBytes = 260;

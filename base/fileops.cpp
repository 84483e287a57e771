#include "base/fileops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/modules.h"
#include "base/os/os.h"

// '\\' becomes '/' and runs of '/' collapse to one.
static std::string normalise_separators(const char* path)
{
    std::string normal;
    for (const char* p = path; *p; ++p) {
        const char c = *p == '\\' ? '/' : *p;
        if (c == '/' && !normal.empty() && normal.back() == '/') continue;
        normal += c;
    }
    return normal;
}

modFileOperations* __mFileOps_instance()
{
    static modFileOperations instance;
    return &instance;
}

char* __mFileOps_create_string_from_file(const char* path)
{
    size_t ignored = 0;
    return __mFileOps_create_bytes_from_file(path, &ignored);
}

char* __mFileOps_create_bytes_from_file(const char* path, size_t* length)
{
    FILE* file = fopen(normalise_separators(path).c_str(), "r");
    std::vector<uint8_t> bytes;
    // A folder opens but cannot be read.
    const bool read = file && __mFileOps_read_stream(file, bytes);
    if (file) fclose(file);
    if (!read) {
        fprintf(stderr, "Can't open file '%s' for reading\n", path);
        return nullptr;
    }
    char* text = new (std::nothrow) char[bytes.size() + 1];
    if (!text) {
        fprintf(stderr, "Can't new space for '%s'\n", path);
        return nullptr;
    }
    std::copy(bytes.begin(), bytes.end(), text);
    text[bytes.size()] = 0;
    *length = bytes.size();
    return text;
}

bool __mFileOps_read_stream(FILE* file, std::vector<uint8_t>& bytes)
{
    uint8_t chunk[65536];
    size_t got = 0;
    try {
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return !ferror(file);
}

void __mFileOps_open_for_read(FILE** out, const char* path)
{
    *out = fopen(normalise_separators(path).c_str(), "rb");
    if (!*out) printf("ERROR: %s%s\n", "Couldn't open file for read ", path);
}

// Right after the failed open, while errno still holds its reason, unless
// the reason is given.
static void report_unopened(const char* path, const char* reason = nullptr)
{
    printf("ERROR: %s%s (%s)\n", "Couldn't open file for write ", path, reason ? reason : strerror(errno));
}

void __mFileOps_open_for_write(FILE** out, const char* path)
{
    *out = fopen(normalise_separators(path).c_str(), "wb");
    if (!*out) report_unopened(path);
}

int __mFileOps_close(FILE* file)
{
    return file ? fclose(file) : EOF;
}

bool __mFileOps_file_exists(const char* path)
{
    return os_path_exists(normalise_separators(path).c_str());
}

static bool open_for_save(const std::string& path, FileReplacement* save, const char** refusal);

// The copy of both exports; true when destination holds the source's bytes.
static bool copy_replacing(const char* destination, const char* source, bool report_unopened_destination)
{
    const std::string to = normalise_separators(destination);
    const std::string from = normalise_separators(source);
    // A copy onto the source itself, by any name, leaves it as it is.
    if (os_same_file(to.c_str(), from.c_str())) return true;
    // The replacement is made only once the source has been read from (a
    // folder opens but cannot be read).
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return false;
    char buffer[8192];
    size_t count = fread(buffer, 1, sizeof buffer, in);
    FileReplacement out;
    const char* refusal = nullptr;
    const bool opened = !ferror(in) && (report_unopened_destination ? __mFileOps_open_replacement(destination, &out)
                                                                    : open_for_save(destination, &out, &refusal));
    if (!opened) {
        fclose(in);
        return false;
    }
    bool written = true;
    while (count > 0 && (written = fwrite(buffer, 1, count, out.file) == count))
        count = fread(buffer, 1, sizeof buffer, in);
    written = written && !ferror(in);
    fclose(in);
    return __mFileOps_commit_replacement(&out, written);
}

void __mFileOps_file_copy(const char* destination, const char* source)
{
    copy_replacing(destination, source, false);
}

bool __mFileOps_file_copy_reported(const char* destination, const char* source)
{
    return copy_replacing(destination, source, true);
}

bool __mFileOps_check_for_extension(const char* name, const char* extension)
{
    const size_t name_length = strlen(name);
    const size_t extension_length = strlen(extension);
    if (name_length <= extension_length + 1) return false;
    return strcmp(name + name_length - extension_length, extension) == 0;
}

static std::vector<std::string> split_extensions(const char* extensions)
{
    std::vector<std::string> entries;
    std::string entry;
    for (const char* p = extensions;; ++p) {
        if (*p == ';' || *p == 0) {
            if (!entry.empty()) entries.push_back(entry);
            entry.clear();
            if (*p == 0) break;
        } else if (entry.size() < 31) {
            entry += *p;
        }
    }
    return entries;
}

static bool ends_with_folded(const std::string& name, const std::string& ending)
{
    if (name.size() < ending.size()) return false;
    return strcasecmp(name.c_str() + name.size() - ending.size(), ending.c_str()) == 0;
}

static bool keep_entry(const OsDirectoryEntry& entry, const std::vector<std::string>& filter, bool every_file)
{
    if (entry.is_folder) return filter.empty();
    if (filter.empty()) return false;
    if (every_file) return true;
    for (const std::string& ending : filter)
        if (ends_with_folded(entry.name, ending)) return true;
    return false;
}

FileNameNode* __mFileOps_collect_files(const char* folder, const char* extensions)
{
    const std::vector<std::string> filter = split_extensions(extensions);
    const bool every_file = strcmp(extensions, ".*") == 0;
    std::vector<OsDirectoryEntry> entries;
    if (!os_list_directory(normalise_separators(folder).c_str(), entries)) return nullptr;

    FileNameNode* first = nullptr;
    FileNameNode** tail = &first;
    for (const OsDirectoryEntry& entry : entries) {
        if (!keep_entry(entry, filter, every_file)) continue;
        const size_t length = std::min(entry.name.size(), size_t(kMaxPathBytes - 1));
        char* name = new char[length + 1];
        memcpy(name, entry.name.data(), length);
        name[length] = 0;
        *tail = new FileNameNode{name, nullptr};
        tail = &(*tail)->next;
    }
    return first;
}

bool __mFileOps_create_directory(const char* path)
{
    return os_create_directory(normalise_separators(path).c_str());
}

static bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

static void copy_bounded(char* out, const char* begin, size_t length, size_t size)
{
    if (length > size - 1) length = size - 1;
    memcpy(out, begin, length);
    out[length] = 0;
}

static const char* last_separator(const char* path)
{
    const char* found = nullptr;
    for (const char* p = path; *p; ++p)
        if (is_separator(*p)) found = p;
    return found;
}

void __mFileOps_get_pathname_extention(char* out, const char* path)
{
    const char* separator = last_separator(path);
    const char* name = separator ? separator + 1 : path;
    const char* dot = strrchr(name, '.');
    if (!dot) {
        out[0] = 0;
        return;
    }
    copy_bounded(out, dot + 1, strlen(dot + 1), kMaxNameBytes);
}

void __mFileOps_get_pathname_filename(char* out, const char* path)
{
    out[0] = 0;
    const size_t length = strlen(path);
    if (length <= 1 || is_separator(path[length - 1])) return;
    const char* separator = last_separator(path);
    const char* name = separator ? separator + 1 : path;
    const char* dot = strrchr(path, '.');
    if (!dot || dot < name) return;
    copy_bounded(out, name, size_t(dot - name), kMaxNameBytes);
}

void __mFileOps_get_pathname_path(char* out, const char* path)
{
    const char* separator = last_separator(path);
    if (!separator) {
        out[0] = 0;
        return;
    }
    copy_bounded(out, path, size_t(separator - path), kMaxPathBytes);
}

static const char* const kTemporaryEnding = ".tmp";

// target + "." + the process number + "-" + a number drawn anew for each
// name tried + ".tmp". The drawn number is what no leftover, no program of
// the same number in another pid namespace and no other user can have taken
// before; the process number tells whose save made the file.
static std::string temporary_name(const std::string& target)
{
    const uint64_t drawn = (os_random_number() >> 16) + 1;
    return target + "." + std::to_string(os_process_id()) + "-" + std::to_string(drawn) + kTemporaryEnding;
}

// Whether text is a positive number written as to_string writes it.
static bool is_count(const std::string& text)
{
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long value = strtoul(text.c_str(), nullptr, 10);
    return value != 0 && std::to_string(value) == text;
}

// Whether entry is the name of a temporary file made for the file called
// name: one number, as earlier saves named them, or two joined by "-".
static bool is_temporary_name(const std::string& entry, const std::string& name)
{
    const size_t ending = strlen(kTemporaryEnding);
    if (entry.size() <= name.size() + 1 + ending || entry.compare(0, name.size(), name) != 0 ||
        entry[name.size()] != '.' || entry.compare(entry.size() - ending, ending, kTemporaryEnding) != 0)
        return false;
    const std::string middle = entry.substr(name.size() + 1, entry.size() - name.size() - 1 - ending);
    const size_t dash = middle.find('-');
    return dash == std::string::npos ? is_count(middle)
                                     : is_count(middle.substr(0, dash)) && is_count(middle.substr(dash + 1));
}

// A kill in the middle of a save leaves its temporary file. A save holds the
// lock on its temporary file from a moment after its creation until the
// rename, so one whose lock is free and that is not that new is a leftover,
// even at this program's own number; process numbers cannot tell, as
// programs in other pid namespaces may share the folder.
static void remove_leftover_temporaries(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::vector<OsDirectoryEntry> entries;
    if (!os_list_directory(folder.c_str(), entries)) return;
    for (const OsDirectoryEntry& entry : entries)
        if (!entry.is_folder && is_temporary_name(entry.name, name))
            os_remove_unlocked((folder + "/" + entry.name).c_str());
}

// The file a save of path writes: through a symbolic link, the file it
// points to, so that the link stays a link.
static bool saved_file(const std::string& path, std::string* target)
{
    return os_link_destination(normalise_separators(path.c_str()), target);
}

// Why a save never writes what stands at the end of its path's links; null
// for what it writes.
static const char* refusal_of(OsFileKind kind)
{
    switch (kind) {
    case OsFileKind::none:
    case OsFileKind::plain:
    case OsFileKind::character_device:
    case OsFileKind::pipe: return nullptr;
    case OsFileKind::block_device: return "Is a block device";
    case OsFileKind::socket: return "Is a socket";
    case OsFileKind::folder: return "Is a directory";
    case OsFileKind::other: return "Is not a plain file";
    }
    return nullptr;
}

// A plain file, or nothing, is replaced by a temporary file; a device or a
// pipe is written where it stands, since replacing it would break whatever
// reads it. False when nothing is opened, with the reason in *refusal or,
// when that is null, in errno.
static bool open_for_save(const std::string& path, FileReplacement* save, const char** refusal)
{
    *refusal = nullptr;
    *save = FileReplacement();
    save->path = path;
    if (!saved_file(path, &save->target)) return false;
    const OsFileKind kind = os_file_kind(save->target.c_str());
    if ((*refusal = refusal_of(kind))) return false;
    if (kind == OsFileKind::character_device || kind == OsFileKind::pipe) {
        save->file = os_open_in_place(save->target.c_str());
        if (!save->file && errno == ENXIO && kind == OsFileKind::pipe) *refusal = "Is a named pipe with no reader";
        return save->file != nullptr;
    }
    remove_leftover_temporaries(save->target);
    const std::string& target = save->target;
    save->file = os_create_locked([&] { return temporary_name(target); }, target.c_str(), &save->temporary);
    return save->file != nullptr;
}

bool __mFileOps_open_replacement(const std::string& path, FileReplacement* save)
{
    const char* refusal = nullptr;
    if (open_for_save(path, save, &refusal)) return true;
    report_unopened(path.c_str(), refusal);
    return false;
}

// A temporary file is put on the disk and renamed over the file it replaces,
// so long as path still leads there; what is written in place has only its
// stream to flush. Closing the temporary file frees its lock, so it is
// renamed before: a save never leaves it open to another save's clean-up.
static int finish_save(const FileReplacement& save)
{
    if (save.temporary.empty()) return fflush(save.file) == 0 ? 0 : errno;
    if (!os_flush_to_disk(save.file)) return errno;
    std::string target;
    if (!saved_file(save.path, &target)) return errno;
    if (target != save.target) return ENOENT;
    return rename(save.temporary.c_str(), save.target.c_str()) == 0 ? 0 : errno;
}

// The save's own temporary file goes, while it still holds the name.
static void discard_temporary(const FileReplacement& save)
{
    if (!save.temporary.empty() && os_names_file(save.temporary.c_str(), save.file)) remove(save.temporary.c_str());
}

bool __mFileOps_commit_replacement(FileReplacement* save, bool written)
{
    int failure = written && !ferror(save->file) ? 0 : (errno ? errno : EIO);
    if (!failure) failure = finish_save(*save);
    if (failure) discard_temporary(*save);
    if (fclose(save->file) != 0 && !failure) failure = errno;
    save->file = nullptr;
    if (!failure) return true;
    printf("ERROR: %s%s (%s)\n", "Couldn't write file ", save->path.c_str(), strerror(failure));
    return false;
}

bool __mFileOps_replace_file(const std::string& path, const void* bytes, size_t size)
{
    FileReplacement save;
    return __mFileOps_open_replacement(path, &save) &&
           __mFileOps_commit_replacement(&save, fwrite(bytes, 1, size, save.file) == size);
}

/*
 * Converts a server list between names and a byte form: a 16-bit count, then each name as a 16-bit
 * length followed by its bytes. read_server_list and write_server_list move that form to and from
 * a file, and a missing file reads as no names.
 */
#include "framework/server_list.h"

#include <cstdio>

#include "base/bytes.h"
#include "base/fileops.h"

std::vector<std::string> parse_server_list(const uint8_t* bytes, size_t size)
{
    std::vector<std::string> names;
    ByteReader reader(bytes, size);
    int16_t count = 0;
    // Input too short to hold the count gives an empty list. A negative count runs the loop zero
    // times.
    if (!reader.i16(count)) return names;
    for (int16_t i = 0; i < count; ++i) {
        int16_t length = 0;
        // A negative length or truncated data stops the loop, and the names read so far are
        // returned.
        if (!reader.i16(length) || length < 0) break;
        const uint8_t* name = reader.take(size_t(length));
        if (!name) break;
        names.emplace_back(reinterpret_cast<const char*>(name), size_t(length));
    }
    return names;
}

std::vector<uint8_t> server_list_bytes(const std::vector<std::string>& names)
{
    std::vector<const std::string*> kept;
    for (const std::string& name : names) {
        // kMaxServerListEntry bounds both the length of each name and the number of names kept. An
        // over-long name is skipped, and a full list stops the loop.
        if (name.size() > kMaxServerListEntry) {
            printf("WARNING: %s%zu\n", "Server name left out of the server list, its length is ", name.size());
            continue;
        }
        if (kept.size() == kMaxServerListEntry) {
            printf("WARNING: %s\n", "Server list full, the last servers are left out");
            break;
        }
        kept.push_back(&name);
    }
    std::vector<uint8_t> bytes;
    ByteWriter writer(bytes);
    writer.u16(uint16_t(kept.size()));
    for (const std::string* name : kept) {
        writer.u16(uint16_t(name->size()));
        writer.bytes(name->data(), name->size());
    }
    return bytes;
}

std::vector<std::string> read_server_list(const std::string& path)
{
    FILE* file = nullptr;
    __mFileOps_open_for_read(&file, path.c_str());
    if (!file) return {};
    std::vector<uint8_t> bytes;
    __mFileOps_read_stream(file, bytes);
    __mFileOps_close(file);
    return parse_server_list(bytes.data(), bytes.size());
}

bool write_server_list(const std::string& path, const std::vector<std::string>& names)
{
    const std::vector<uint8_t> bytes = server_list_bytes(names);
    return __mFileOps_replace_file(path, bytes.data(), bytes.size());
}

// ZIP archives edited byte by byte: an archive split into the bytes before its directory, its
// directory records and its end record, and put together again with the directory's size and
// offset and the end record's counts made to fit (or left as a test sets them); and a ZIP64
// archive of stored entries written by hand.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

namespace zipbytes {

inline std::uint32_t Get16(const std::string& b, size_t at)
{
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

inline std::uint32_t Get32(const std::string& b, size_t at)
{
    return Get16(b, at) | (Get16(b, at + 2) << 16);
}

inline void Set16(std::string& b, size_t at, std::uint32_t v)
{
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>((v >> 8) & 0xff);
}

inline void Set32(std::string& b, size_t at, std::uint32_t v)
{
    Set16(b, at, v & 0xffff);
    Set16(b, at + 2, v >> 16);
}

inline void Put16(std::string& b, std::uint32_t v)
{
    b += static_cast<char>(v & 0xff);
    b += static_cast<char>((v >> 8) & 0xff);
}

inline void Put32(std::string& b, std::uint32_t v)
{
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

inline void Put64(std::string& b, std::uint64_t v)
{
    Put32(b, static_cast<std::uint32_t>(v));
    Put32(b, static_cast<std::uint32_t>(v >> 32));
}

// An archive whose end record (22 bytes and its comment) ends it, without ZIP64 records.
struct Split
{
    std::string body;
    std::vector<std::string> records;
    std::string end;

    // The record's name.
    static std::string Name(const std::string& record) { return record.substr(46, Get16(record, 28)); }
    // The record of `name`, or nullptr.
    std::string* Record(const std::string& name)
    {
        for (std::string& r : records)
            if (Name(r) == name)
                return &r;
        return nullptr;
    }
};

inline Split SplitArchive(const std::string& bytes)
{
    Split split;
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    const size_t offset = Get32(bytes, end + 16);
    const size_t size = Get32(bytes, end + 12);
    split.body = bytes.substr(0, offset);
    for (size_t at = offset; at < offset + size;) {
        const size_t length = 46 + Get16(bytes, at + 28) + Get16(bytes, at + 30) + Get16(bytes, at + 32);
        split.records.push_back(bytes.substr(at, length));
        at += length;
    }
    split.end = bytes.substr(end);
    return split;
}

// The archive again, its directory's size and offset set to the records it holds; its entry counts
// too, unless `count` gives another (for both of the end record's count fields).
inline std::string Join(const Split& split, long count = -1)
{
    std::string bytes = split.body;
    size_t size = 0;
    for (const std::string& r : split.records) {
        bytes += r;
        size += r.size();
    }
    std::string end = split.end;
    const std::uint32_t entries = count >= 0 ? static_cast<std::uint32_t>(count) : static_cast<std::uint32_t>(split.records.size());
    Set16(end, 8, entries);
    Set16(end, 10, entries);
    Set32(end, 12, static_cast<std::uint32_t>(size));
    Set32(end, 16, static_cast<std::uint32_t>(split.body.size()));
    return bytes + end;
}

// An end record of no entries and no comment.
inline std::string EmptyEndRecord()
{
    std::string end("PK\x05\x06", 4);
    end.append(18, '\0');
    return end;
}

// An archive of stored entries whose sizes and offsets are only in ZIP64 extra fields and a ZIP64
// end record, its offsets counted from its own start plus `base` (the length of what a file holds
// before it, when its offsets count from the file's start).
inline std::string Zip64Stored(const std::vector<std::pair<std::string, std::string>>& entries, std::uint64_t base = 0)
{
    std::string b;
    std::vector<std::uint64_t> locals;
    std::vector<std::uint32_t> crcs;
    for (const auto& [name, text] : entries) {
        locals.push_back(b.size());
        crcs.push_back(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()))));
        Put32(b, 0x04034b50);
        Put16(b, 45);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put32(b, crcs.back());
        Put32(b, 0xffffffffu);
        Put32(b, 0xffffffffu);
        Put16(b, static_cast<std::uint32_t>(name.size()));
        Put16(b, 20);
        b += name;
        Put16(b, 1);
        Put16(b, 16);
        Put64(b, text.size());
        Put64(b, text.size());
        b += text;
    }
    const std::uint64_t directory = b.size();
    for (size_t k = 0; k < entries.size(); ++k) {
        const auto& [name, text] = entries[k];
        Put32(b, 0x02014b50);
        Put16(b, 45);
        Put16(b, 45);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put32(b, crcs[k]);
        Put32(b, 0xffffffffu);
        Put32(b, 0xffffffffu);
        Put16(b, static_cast<std::uint32_t>(name.size()));
        Put16(b, 28);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put32(b, 0xffffffffu);
        b += name;
        Put16(b, 1);
        Put16(b, 24);
        Put64(b, text.size());
        Put64(b, text.size());
        Put64(b, base + locals[k]);
    }
    const std::uint64_t directorySize = b.size() - directory;
    const std::uint64_t end64 = b.size();
    Put32(b, 0x06064b50);
    Put64(b, 44);
    Put16(b, 45);
    Put16(b, 45);
    Put32(b, 0);
    Put32(b, 0);
    Put64(b, entries.size());
    Put64(b, entries.size());
    Put64(b, directorySize);
    Put64(b, base + directory);
    Put32(b, 0x07064b50);
    Put32(b, 0);
    Put64(b, base + end64);
    Put32(b, 1);
    Put32(b, 0x06054b50);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0xffff);
    Put16(b, 0xffff);
    Put32(b, 0xffffffffu);
    Put32(b, 0xffffffffu);
    Put16(b, 0);
    return b;
}

} // namespace zipbytes

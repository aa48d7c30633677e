// The archive reader of data files: entries as the toolkit's writer makes them (deflated, stored,
// folders, a comment), ZIP64 records, and the damage it must refuse.
#include "common/ZipArchiveReader.h"

#include "support/TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <zlib.h>

namespace {

class ZipArchiveReaderTest : public ::testing::Test
{
protected:
    std::string File(const std::string& name) const { return m_dir.File(name); }

    testsupport::TempDir m_dir;
};

struct Entry
{
    std::string name;
    std::string bytes;
    bool stored = false;
};

void WriteArchive(const std::string& path, const std::vector<Entry>& entries, const char* comment)
{
    wxFFileOutputStream file(wxString::FromUTF8(path), wxT("wb"));
    wxZipOutputStream zip(file);
    for (const Entry& e : entries) {
        if (e.name.back() == '/') {
            zip.PutNextDirEntry(wxString::FromUTF8(e.name));
            continue;
        }
        auto* entry = new wxZipEntry(wxString::FromUTF8(e.name));
        if (e.stored)
            entry->SetMethod(wxZIP_METHOD_STORE);
        zip.PutNextEntry(entry);
        zip.Write(e.bytes.data(), e.bytes.size());
    }
    zip.SetComment(wxString::FromUTF8(comment));
    zip.Close();
}

// All of an entry's bytes, and how its stream ended.
std::string ReadEntry(const CZipArchiveReader& archive, const CZipRecord& record, wxStreamError& end)
{
    const std::unique_ptr<wxInputStream> in = archive.OpenEntry(record);
    std::string bytes;
    char buffer[333];
    for (;;) {
        in->Read(buffer, sizeof(buffer));
        bytes.append(buffer, in->LastRead());
        if (in->LastRead() == 0 || in->GetLastError() != wxSTREAM_NO_ERROR)
            break;
    }
    while (in->GetLastError() == wxSTREAM_NO_ERROR && in->Read(buffer, sizeof(buffer)).LastRead() > 0)
        bytes.append(buffer, in->LastRead());
    end = in->GetLastError();
    return bytes;
}

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text + std::to_string(i) + "\n";
    return out;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Put16(std::string& b, unsigned v)
{
    b += static_cast<char>(v & 0xff);
    b += static_cast<char>((v >> 8) & 0xff);
}

void Put32(std::string& b, std::uint32_t v)
{
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

void Put64(std::string& b, std::uint64_t v)
{
    Put32(b, static_cast<std::uint32_t>(v));
    Put32(b, static_cast<std::uint32_t>(v >> 32));
}

} // namespace

TEST_F(ZipArchiveReaderTest, EntriesReadAsWrittenInTheirOrder)
{
    const std::vector<Entry> entries = {
        {"info.txt", "BEGIN_DOC_INFO\nAUTHOR\tme\n"},
        {"blk0/", ""},
        {"blk0/data.txt", Repeated("1.5\t-2.25\t", 20000)},
        {"blk0/marks.txt", "stored bytes\n", true},
        {"empty.txt", ""},
    };
    WriteArchive(File("a.zip"), entries, "12345");
    CZipArchiveReader archive;
    ASSERT_TRUE(archive.Open(wxString::FromUTF8(File("a.zip"))));
    EXPECT_EQ(archive.Comment(), wxT("12345"));
    ASSERT_EQ(archive.Records().size(), entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const CZipRecord& record = archive.Records()[k];
        SCOPED_TRACE(entries[k].name);
        EXPECT_EQ(record.name, wxString::FromUTF8(entries[k].name));
        EXPECT_EQ(record.directory, entries[k].name.back() == '/');
        EXPECT_EQ(record.size, entries[k].bytes.size());
        EXPECT_EQ(record.crc, crc32(0, reinterpret_cast<const Bytef*>(entries[k].bytes.data()),
                                    static_cast<uInt>(entries[k].bytes.size())));
        wxStreamError end = wxSTREAM_NO_ERROR;
        EXPECT_EQ(ReadEntry(archive, record, end), entries[k].bytes);
        EXPECT_EQ(end, wxSTREAM_EOF);
    }
    // The large entry was deflated: it takes less of the archive than its length.
    const CZipRecord& data = archive.Records()[2];
    CZipEntryStream stream(archive, data);
    std::string all(static_cast<size_t>(data.size) + 10, '\0');
    stream.Read(all.data(), all.size());
    EXPECT_EQ(stream.LastRead(), data.size);
    EXPECT_GT(stream.TakenFromArchive(), 30);
    EXPECT_LT(stream.TakenFromArchive(), static_cast<long long>(data.size) / 3);
}

// A changed byte in an entry's compressed bytes, a declared length or CRC that does not match,
// and an archive whose end is missing or whose directory is cut.
TEST_F(ZipArchiveReaderTest, DamageFailsTheEntryOrTheDirectory)
{
    const std::string text = Repeated("1.5\t-2.25\t", 5000);
    WriteArchive(File("good.zip"), {{"blk0/data.txt", text}, {"stored.txt", "abcdef", true}}, "");
    const std::string good = ReadFileBytes(File("good.zip"));
    CZipArchiveReader reference;
    ASSERT_TRUE(reference.Open(wxString::FromUTF8(File("good.zip"))));
    const CZipRecord deflated = reference.Records()[0];
    const CZipRecord stored = reference.Records()[1];
    const auto le16 = [&good](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(good[at]) | (static_cast<unsigned char>(good[at + 1]) << 8));
    };
    const auto dataOf = [&](const CZipRecord& r) {
        const size_t local = static_cast<size_t>(r.local);
        return local + 30 + le16(local + 26) + le16(local + 28);
    };
    const size_t dataStart = dataOf(deflated);
    const size_t central = good.rfind(std::string("PK\x01\x02", 4), good.size());
    const size_t firstCentral = good.find(std::string("PK\x01\x02", 4));

    struct Case
    {
        const char* what;
        size_t at;
        char value;
        size_t entry;
    } cases[] = {
        {"a byte of the deflated bytes", dataStart + 40, '\x55', 0},
        {"the CRC of the deflated entry", firstCentral + 16, '\x01', 0},
        {"the length of the deflated entry", firstCentral + 24, '\x07', 0},
        {"a byte of the stored entry", dataOf(stored) + 2, 'X', 1},
        {"the local header's signature", static_cast<size_t>(stored.local), 'Q', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        bytes[c.at] = static_cast<char>(bytes[c.at] ^ c.value);
        WriteFileBytes(File("bad.zip"), bytes);
        CZipArchiveReader archive;
        ASSERT_TRUE(archive.Open(wxString::FromUTF8(File("bad.zip"))));
        wxStreamError end = wxSTREAM_NO_ERROR;
        ReadEntry(archive, archive.Records()[c.entry], end);
        EXPECT_EQ(end, wxSTREAM_READ_ERROR);
        // The other entry is sound.
        ReadEntry(archive, archive.Records()[1 - c.entry], end);
        EXPECT_EQ(end, wxSTREAM_EOF);
    }

    // Bytes before the archive: its offsets, counted from its own start, move with it.
    WriteFileBytes(File("prefixed.zip"), std::string(1000, 'P') + good);
    CZipArchiveReader prefixed;
    ASSERT_TRUE(prefixed.Open(wxString::FromUTF8(File("prefixed.zip"))));
    ASSERT_EQ(prefixed.Records().size(), 2u);
    EXPECT_EQ(prefixed.Records()[0].local, deflated.local + 1000);
    wxStreamError prefixedEnd = wxSTREAM_NO_ERROR;
    EXPECT_EQ(ReadEntry(prefixed, prefixed.Records()[0], prefixedEnd), text);
    EXPECT_EQ(prefixedEnd, wxSTREAM_EOF);

    for (const std::string& cut : {good.substr(0, good.size() - 5), good.substr(0, central + 20) + good.substr(good.size() - 22)}) {
        WriteFileBytes(File("cut.zip"), cut);
        CZipArchiveReader archive;
        EXPECT_FALSE(archive.Open(wxString::FromUTF8(File("cut.zip"))));
        EXPECT_FALSE(archive.OpenFailed());
    }
    CZipArchiveReader missing;
    EXPECT_FALSE(missing.Open(wxString::FromUTF8(File("none.zip"))));
    EXPECT_TRUE(missing.OpenFailed());
}

// An archive past 4 GB keeps its sizes and offsets in ZIP64 records: here a small one written so
// by hand, its values only in the ZIP64 extra field and end record.
TEST_F(ZipArchiveReaderTest, Zip64RecordsGiveSizesAndOffsets)
{
    const std::string text = "values\t1\t2\t3\n";
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    const std::string name = "blk7/data.txt";
    std::string b = "leading bytes before the archive";
    const std::uint64_t local = b.size();
    Put32(b, 0x04034b50);
    Put16(b, 45);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, crc);
    Put32(b, 0xffffffffu);
    Put32(b, 0xffffffffu);
    Put16(b, static_cast<unsigned>(name.size()));
    Put16(b, 20);
    b += name;
    Put16(b, 1);
    Put16(b, 16);
    Put64(b, text.size());
    Put64(b, text.size());
    b += text;
    const std::uint64_t directory = b.size();
    Put32(b, 0x02014b50);
    Put16(b, 45);
    Put16(b, 45);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, crc);
    Put32(b, 0xffffffffu);
    Put32(b, 0xffffffffu);
    Put16(b, static_cast<unsigned>(name.size()));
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
    Put64(b, local);
    const std::uint64_t directorySize = b.size() - directory;
    const std::uint64_t end64 = b.size();
    Put32(b, 0x06064b50);
    Put64(b, 44);
    Put16(b, 45);
    Put16(b, 45);
    Put32(b, 0);
    Put32(b, 0);
    Put64(b, 1);
    Put64(b, 1);
    Put64(b, directorySize);
    Put64(b, directory);
    Put32(b, 0x07064b50);
    Put32(b, 0);
    Put64(b, end64);
    Put32(b, 1);
    Put32(b, 0x06054b50);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0xffff);
    Put16(b, 0xffff);
    Put32(b, 0xffffffffu);
    Put32(b, 0xffffffffu);
    Put16(b, 0);
    WriteFileBytes(File("z64.zip"), b);

    CZipArchiveReader archive;
    ASSERT_TRUE(archive.Open(wxString::FromUTF8(File("z64.zip"))));
    ASSERT_EQ(archive.Records().size(), 1u);
    const CZipRecord& record = archive.Records()[0];
    EXPECT_EQ(record.name, wxString::FromUTF8(name));
    EXPECT_EQ(record.size, text.size());
    EXPECT_EQ(record.packed, text.size());
    EXPECT_EQ(record.local, local);
    wxStreamError end = wxSTREAM_NO_ERROR;
    EXPECT_EQ(ReadEntry(archive, record, end), text);
    EXPECT_EQ(end, wxSTREAM_EOF);
}

// The archive reader of data files: entries as the toolkit's writer makes them (deflated, stored,
// folders, a comment), ZIP64 records, and the damage it must refuse.
#include "common/ZipArchiveReader.h"

#include "support/TestSupport.h"
#include "support/ZipBytes.h"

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
// by hand, its values only in the ZIP64 extra field and end record, with bytes before it that its
// offsets count (a file that starts with another program) or do not (a copy that kept a header of
// its own).
TEST_F(ZipArchiveReaderTest, Zip64RecordsGiveSizesAndOffsets)
{
    const std::string text = "values\t1\t2\t3\n";
    const std::string name = "blk7/data.txt";
    const std::string leading = "leading bytes before the archive";
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "offsets from the file's start" : "offsets from the archive's start");
        WriteFileBytes(File("z64.zip"), leading + zipbytes::Zip64Stored({{"info.txt", "i"}, {name, text}},
                                                                          counted ? leading.size() : 0));
        CZipArchiveReader archive;
        ASSERT_TRUE(archive.Open(wxString::FromUTF8(File("z64.zip"))));
        ASSERT_EQ(archive.Records().size(), 2u);
        EXPECT_EQ(archive.CountedEntries(), 2u);
        const CZipRecord& record = archive.Records()[1];
        EXPECT_EQ(record.name, wxString::FromUTF8(name));
        EXPECT_EQ(record.size, text.size());
        EXPECT_EQ(record.packed, text.size());
        // The second local header: after the first's 30 bytes, its name, 20 bytes of extra field
        // and its one byte.
        EXPECT_EQ(record.local, leading.size() + 30 + 8 + 20 + 1);
        wxStreamError end = wxSTREAM_NO_ERROR;
        EXPECT_EQ(ReadEntry(archive, record, end), text);
        EXPECT_EQ(end, wxSTREAM_EOF);
    }
}

// The directory is read by its size and offset whatever the end record counts, and what else the
// file's end holds is told: bytes after the archive, further end records of no entries after it
// or at the end of its comment.
TEST_F(ZipArchiveReaderTest, TheDirectoryIsReadByItsSizeAndTheEndIsTold)
{
    std::vector<Entry> entries;
    for (int k = 0; k < 15; ++k)
        entries.push_back({"e" + std::to_string(k) + ".txt", Repeated("line ", k + 1)});
    WriteArchive(File("good.zip"), entries, "");
    const zipbytes::Split split = zipbytes::SplitArchive(ReadFileBytes(File("good.zip")));
    std::string withComment = zipbytes::Join(split);
    // The comment's length: the empty end record of 22 bytes is its text.
    zipbytes::Set16(withComment, withComment.size() - 2, 22);
    withComment += zipbytes::EmptyEndRecord();
    struct Case
    {
        const char* what;
        std::string bytes;
        std::uint64_t counted;
        std::uint64_t after;
        int empty_ends;
    } cases[] = {
        {"whole", zipbytes::Join(split), 15, 0, 0},
        {"14 of 15 counted", zipbytes::Join(split, 14), 14, 0, 0},
        {"none counted", zipbytes::Join(split, 0), 0, 0, 0},
        {"one counted", zipbytes::Join(split, 1), 1, 0, 0},
        {"65535 counted", zipbytes::Join(split, 0xffff), 0xffff, 0, 0},
        {"a byte after", zipbytes::Join(split) + "x", 15, 1, 0},
        {"an empty end record after", zipbytes::Join(split) + zipbytes::EmptyEndRecord(), 15, 22, 1},
        {"an empty end record ending the comment", withComment, 15, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(File("edited.zip"), c.bytes);
        CZipArchiveReader archive;
        ASSERT_TRUE(archive.Open(wxString::FromUTF8(File("edited.zip"))));
        ASSERT_EQ(archive.Records().size(), entries.size());
        EXPECT_EQ(archive.CountedEntries(), c.counted);
        EXPECT_EQ(archive.BytesAfterArchive(), c.after);
        EXPECT_EQ(archive.EmptyEndRecordsPassed(), c.empty_ends);
        for (size_t k = 0; k < entries.size(); ++k) {
            wxStreamError end = wxSTREAM_NO_ERROR;
            EXPECT_EQ(ReadEntry(archive, archive.Records()[k], end), entries[k].bytes);
            EXPECT_EQ(end, wxSTREAM_EOF);
        }
    }
    // An archive of no entries, and one whose only end record points at no directory.
    WriteFileBytes(File("empty.zip"), zipbytes::EmptyEndRecord());
    CZipArchiveReader empty;
    ASSERT_TRUE(empty.Open(wxString::FromUTF8(File("empty.zip"))));
    EXPECT_TRUE(empty.Records().empty());
    std::string astray = zipbytes::Join(split);
    zipbytes::Set32(astray, astray.size() - 6, 0x7ffffff0u);
    WriteFileBytes(File("astray.zip"), astray);
    CZipArchiveReader damaged;
    EXPECT_FALSE(damaged.Open(wxString::FromUTF8(File("astray.zip"))));
    EXPECT_TRUE(damaged.EndRecordFound());
}

// A name the directory holds again, and records whose bytes overlap, are marked; the first record
// of a name, and the first at a place, stay unmarked.
TEST_F(ZipArchiveReaderTest, RepeatedNamesAndOverlappingRecordsAreMarked)
{
    WriteArchive(File("good.zip"), {{"a.txt", Repeated("alpha ", 50)}, {"b.txt", "beta"}, {"c.txt", "gamma"}}, "");
    zipbytes::Split split = zipbytes::SplitArchive(ReadFileBytes(File("good.zip")));
    // Three more records: a second "a.txt", "d.txt" starting where "a.txt" does, and "e.txt"
    // starting inside it.
    const std::string a = *split.Record("a.txt");
    split.records.push_back(a);
    std::string d = a;
    d.replace(46, 5, "d.txt");
    split.records.push_back(d);
    std::string e = d;
    e.replace(46, 5, "e.txt");
    zipbytes::Set32(e, 42, zipbytes::Get32(a, 42) + 40);
    split.records.push_back(e);
    WriteFileBytes(File("edited.zip"), zipbytes::Join(split));
    CZipArchiveReader archive;
    ASSERT_TRUE(archive.Open(wxString::FromUTF8(File("edited.zip"))));
    ASSERT_EQ(archive.Records().size(), 6u);
    const std::vector<std::pair<bool, std::size_t>> expected = {
        {false, SIZE_MAX}, {false, SIZE_MAX}, {false, SIZE_MAX}, {true, SIZE_MAX}, {false, 0}, {false, 0}};
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(archive.Records()[k].repeated, expected[k].first);
        EXPECT_EQ(archive.Records()[k].overlapped, expected[k].second);
    }
    // What an entry's compressed bytes can hold: a stored entry its length, a deflated one a
    // little over a thousand times it.
    CZipRecord record;
    record.packed = 1000;
    record.method = 0;
    EXPECT_EQ(CZipArchiveReader::MostInflated(record), 1000u);
    record.method = 8;
    EXPECT_GE(CZipArchiveReader::MostInflated(record), 1032000u);
    EXPECT_LT(CZipArchiveReader::MostInflated(record), 1040000u);
    record.packed = 1ULL << 62;
    EXPECT_EQ(CZipArchiveReader::MostInflated(record), UINT64_MAX);
}

// A data module with its user folder, a document side with plain values, and blocks with
// samples and marks on disk, for the data-file tests.
#pragma once

#include "common/FileNames.h"
#include "datamodule/CDataModule.h"
#include "datamodule/DataFileArchive.h"
#include "model/BlockFixtures.h"
#include "model/MyZipEntryPtr.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <functional>

#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace datafiletest {

using testsupport::U;

using testsupport::ReadAll;

// Lines of `line` until the text holds at least `bytes` bytes.
inline std::string Repeated(const std::string& line, size_t bytes)
{
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Appends to `data` a block of `rows` rows of analog channels 0 and 1 (channel 0 index + i / 4,
// channel 1 -i / 2) at `speed` samples per second, its samples written to its working folder and
// read back into its channels. `channel0` (when given) gives channel 0's sample of row i instead.
inline CBlock& AddStoredBlock(CDataModule& data, int index, int rows, double speed,
                              const std::function<double(int)>& channel0 = nullptr)
{
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = speed;
    s.m_num_ch_points = rows;
    s.m_start_datetime = wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, index);
    const wxString folder = data.GetTempFolder() + wxT("/") + wxString::Format(wxT("blk%d"), index);
    wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    WriteAll(std::string((folder + wxT("/") + wxString::FromUTF8(MARK_FILE)).utf8_str()), "");
    {
        wxFileOutputStream out(folder + wxT("/") + wxString::FromUTF8(DATA_FILE));
        s.WriteAcquisitionHeader(out);
        std::string text;
        for (int i = 0; i < rows; ++i)
            text += std::to_string(channel0 ? channel0(i) : index + 0.25 * i) + "\t" + std::to_string(-0.5 * i) +
                    "\t\n";
        out.Write(text.data(), text.size());
    }
    data.m_block_list.emplace_back(index);
    CBlock& block = data.m_block_list.back();
    block.SetAcqSettings(s);
    block.SetDataFolder(folder);
    block.SetupDataChannels();
    block.ReadDataFromFolder(nullptr, folder, -1);
    return block;
}

class TestDocument : public CDocumentFileSide
{
public:
    explicit TestDocument(CDataModule& data) : m_data(data) {}
    CViewHeader& GetViewHeader() override { return header; }
    std::vector<CMainWinChView>& GetViews() override { return views; }
    void Reset() override
    {
        header = CViewHeader();
        views.clear();
        m_data.Reset();
        ++resets;
    }
    void OnAcquisitionSettingsChanged() override { ++settingsChanged; }

    CViewHeader header;
    std::vector<CMainWinChView> views;
    int resets = 0;
    int settingsChanged = 0;

private:
    CDataModule& m_data;
};

// What Python's zipfile sees of an archive.
struct ZipListing
{
    bool ran = false;
    std::string testzip;
    std::string comment;
    std::string crcSum;
    std::vector<std::string> names;
};

// Runs zipcheck.py on the archive (and the entry, when one is named); false when it could not run.
inline bool RunZipCheck(const std::string& archive, const std::string& entry, std::string& output)
{
    std::vector<std::string> arguments = {testsupport::SourceDir() + "/tests/datamodule/zipcheck.py", archive};
    if (!entry.empty())
        arguments.push_back(entry);
    std::string out;
    const bool ran = testsupport::RunPython(arguments, out);
    output += out;
    return ran;
}

inline ZipListing ListWithPython(const std::string& archive)
{
    ZipListing listing;
    std::string output;
    listing.ran = RunZipCheck(archive, std::string(), output);
    std::istringstream lines(output);
    std::getline(lines, listing.testzip);
    std::getline(lines, listing.comment);
    std::getline(lines, listing.crcSum);
    for (std::string line; std::getline(lines, line);)
        listing.names.push_back(line);
    return listing;
}

// One entry as Python's zipfile inflates it: the archive's testzip result, then the entry's
// length and the CRC-32 of its bytes, computed by Python; empty when Python could not run.
inline std::string EntryWithPython(const std::string& archive, const std::string& entry)
{
    std::string output;
    return RunZipCheck(archive, entry, output) ? output : std::string();
}

class DataFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(data.Initialize(U(dir.File("user"))), 0); }

    std::string File(const std::string& name) const { return dir.File(name); }

    // A block of `rows` rows of two analog channels (0 and 1) at 100 samples per second, its
    // samples written to its working folder and read back into its channels.
    CBlock& AddBlock(int index, int rows, bool marks = false)
    {
        CBlock& block = AddStoredBlock(data, index, rows, 100.0);
        if (marks) {
            block.AddMark(wxT("first"), 1L, 0);
            block.AddMark(wxString::FromUTF8("zweite µ"), 3L, -1);
        }
        data.UpdateBlockList();
        return data.m_block_list.back();
    }

    // The entries of a saved data file of two blocks (marks on the first), written by `author`,
    // with one sweep group.
    std::vector<std::pair<std::string, std::string>> SavedEntries(const wxString& author = wxT("A"));

    testsupport::TempDir dir;
    CDataModule data;
    TestDocument document{data};
};

} // namespace datafiletest

namespace datafiletest {

// Writes an archive of the given entries; a name ending in "/" becomes a directory entry.
inline void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                    const std::string& comment = "")
{
    wxFFileOutputStream file(U(path), wxT("wb"));
    wxZipOutputStream zip(file);
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            zip.PutNextDirEntry(U(name));
            continue;
        }
        zip.PutNextEntry(U(name));
        zip.Write(content.data(), content.size());
    }
    zip.SetComment(U(comment));
    zip.Close();
}

// The entries of an archive, in order, with their bytes.
inline std::vector<std::pair<std::string, std::string>> ReadZip(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> entries;
    wxFFileInputStream file(U(path), wxT("rb"));
    wxZipInputStream zip(file);
    MyZipEntryPtr entry;
    while ((entry.reset(zip.GetNextEntry()), entry.get())) {
        std::string bytes;
        char buffer[4096];
        while (zip.Read(buffer, sizeof(buffer)).LastRead() > 0)
            bytes.append(buffer, zip.LastRead());
        entries.emplace_back(std::string(entry->GetName(wxPATH_UNIX).utf8_str()), bytes);
    }
    return entries;
}

inline void Put32(std::string& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::uint32_t Get16(const std::string& bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Rewrites a field of entry `name` in both its local header and its central directory record:
// the uncompressed size ("size") or the CRC ("crc"). The archive then lies about that entry.
inline void Declare(const std::string& path, const std::string& name, const std::string& field, std::uint32_t value)
{
    std::string bytes = ReadAll(path);
    int patched = 0;
    for (size_t at = 0; at + 46 < bytes.size(); ++at) {
        if (bytes.compare(at, 4, "PK\x03\x04") == 0 && bytes.compare(at + 30, name.size(), name) == 0 &&
            Get16(bytes, at + 26) == name.size()) {
            Put32(bytes, at + (field == "crc" ? 14 : 22), value);
            ++patched;
        } else if (bytes.compare(at, 4, "PK\x01\x02") == 0 && bytes.compare(at + 46, name.size(), name) == 0 &&
                   Get16(bytes, at + 28) == name.size()) {
            Put32(bytes, at + (field == "crc" ? 16 : 24), value);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2) << name;
    WriteAll(path, bytes);
}

inline std::vector<std::pair<std::string, std::string>> DataFileTest::SavedEntries(const wxString& author)
{
    AddBlock(0, 16, true);
    AddBlock(1, 8);
    data.m_setting_info.SetAuthor(author);
    data.m_sweep_groups.resize(1);
    data.m_sweep_groups[0].SetName(wxT("g"));
    const std::string path = File("source.tvxdata");
    EXPECT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    return ReadZip(path);
}

} // namespace datafiletest

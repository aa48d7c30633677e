// Data files of many short blocks for the open and save benchmarks, made once per run: a file of
// N blocks saved by the program, and the same file's block entries repeated into a larger one.
#pragma once

#include "common/FileNames.h"
#include "common/NumberText.h"
#include "datamodule/CDataModule.h"
#include "datamodule/DataFileArchive.h"

#include "BenchSettings.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace bench {

// The document side of an open or save without a document: the views and header are kept here.
class PlainDocument : public CDocumentFileSide
{
public:
    explicit PlainDocument(CDataModule& data) : m_data(data) {}
    CViewHeader& GetViewHeader() override { return m_header; }
    std::vector<CMainWinChView>& GetViews() override { return m_views; }
    void Reset() override { m_data.Reset(); }
    void OnAcquisitionSettingsChanged() override {}

private:
    CDataModule& m_data;
    CViewHeader m_header;
    std::vector<CMainWinChView> m_views;
};

// A saved data file of `blocks` blocks of `rows` rows x `channels` channels, with `marks` marks
// spread over each block, in a temporary folder of its own (removed with the object).
struct ManyEntries
{
    ManyEntries(const char* name, int blocks, int rows, int marks, int channels = 2)
    {
        char pattern[] = "/tmp/plotrella-bench-XXXXXX";
        root = mkdtemp(pattern);
        data.Initialize(wxString::FromUTF8(root + "/user"));
        for (int b = 0; b < blocks; ++b) {
            const CAcquisitionSettings s = AnalogSettings(channels, 1000.0, rows);
            const wxString folder = data.GetTempFolder() + wxString::Format(wxT("/blk%d"), b);
            wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
            {
                wxFFileOutputStream out(folder + wxT("/") + wxString::FromUTF8(DATA_FILE), wxT("wb"));
                s.WriteAcquisitionHeader(out);
                std::string text;
                std::vector<float> row(static_cast<size_t>(channels));
                for (int k = 0; k < rows; ++k) {
                    for (int c = 0; c < channels; ++c)
                        row[static_cast<size_t>(c)] = c % 2 == 0 ? static_cast<float>(std::sin(0.01 * k + b + c))
                                                                 : static_cast<float>(0.001 * k * c);
                    numtext::AppendSampleRow(text, row.data(), static_cast<size_t>(channels));
                }
                out.Write(text.data(), text.size());
            }
            wxFFileOutputStream(folder + wxT("/") + wxString::FromUTF8(MARK_FILE), wxT("wb")).Write("\n", 1);
            data.m_block_list.emplace_back(b);
            CBlock& block = data.m_block_list.back();
            block.SetAcqSettings(s);
            block.SetDataFolder(folder);
            block.SetupDataChannels();
            for (int m = 0; m < marks; ++m)
                block.AddMark(m % 2 == 0 ? wxString(wxT("beat")) : wxString(wxT("R")),
                              static_cast<long>(static_cast<long long>(m) * rows / marks), -1);
        }
        data.UpdateBlockList();
        archive = root + "/" + name + ".tvxdata";
        PlainDocument document(data);
        saved = SaveDataFile(data, document, wxString::FromUTF8(archive), false, false) == 0;
        loaded.Initialize(wxString::FromUTF8(root + "/loaded"));
    }
    ~ManyEntries()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string root;
    CDataModule data;
    CDataModule loaded;
    std::string archive;
    bool saved = false;
};

// The archive of `source` with its block entries written `repeats` times over, as blocks
// k + n r for the source's n blocks (the compressed entries copied as they are); without
// `samples`, the blocks' sample entries are left out (block folders of settings and marks alone).
// The file lies in the source's folder.
struct Repeated
{
    Repeated(const ManyEntries& source, const char* name, int repeats, bool samples)
    {
        archive = source.root + "/" + name + ".tvxdata";
        loaded.Initialize(wxString::FromUTF8(source.root + "/" + name + "-loaded"));
        if (!source.saved)
            return;
        const long count = static_cast<long>(source.data.m_block_list.size());
        wxFFileOutputStream file(wxString::FromUTF8(archive), wxT("wb"));
        wxZipOutputStream out(file);
        for (int r = 0; r < repeats; ++r) {
            wxFFileInputStream input(wxString::FromUTF8(source.archive), wxT("rb"));
            wxZipInputStream zip(input);
            std::unique_ptr<wxZipEntry> entry;
            while ((entry.reset(zip.GetNextEntry()), entry)) {
                const wxString entryName = entry->GetName(wxPATH_UNIX);
                const int at = entryName.Find(wxT("blk"));
                if (at == wxNOT_FOUND) {
                    if (r == 0)
                        out.CopyEntry(entry.release(), zip);
                    continue;
                }
                if (!samples && entryName.Contains(wxString::FromUTF8(DATA_FILE)))
                    continue;
                long number = 0;
                const wxString rest = entryName.Mid(static_cast<size_t>(at) + 3);
                const wxString digits = rest.BeforeFirst(wxT('/'));
                if (!digits.ToLong(&number))
                    continue;
                entry->SetName(entryName.Left(static_cast<size_t>(at)) +
                                   wxString::Format(wxT("blk%ld/"), number + count * r) + rest.AfterFirst(wxT('/')),
                               wxPATH_UNIX);
                out.CopyEntry(entry.release(), zip);
            }
        }
        saved = out.Close() && file.Close();
    }

    std::string archive;
    CDataModule loaded;
    bool saved = false;
};

// Lets go of a document opened into `data`: its blocks and their working folders.
inline void LetGo(CDataModule& data)
{
    data.Reset();
    data.m_block_list.clear();
    data.UpdateBlockList();
    std::error_code ignored;
    for (const auto& folder : std::filesystem::directory_iterator(std::string(data.GetTempFolder().utf8_str()), ignored))
        if (folder.path().filename().string().rfind("blk", 0) == 0)
            std::filesystem::remove_all(folder.path(), ignored);
}

} // namespace bench

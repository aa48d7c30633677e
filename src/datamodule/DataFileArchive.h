// Saving and loading the ZIP archives of a document: data files (".tvxdata"), settings files
// (".tvxset", no blocks), saved selections and output-sequence files (".tvxseq").
//
// The document drives these through a small seam: it hands over the values of the view header,
// its views, its reset and its settings-changed handling. Every save goes through the safe-save
// routine, so a failed save leaves the previous file as it was and changes neither the recent
// files nor the change flags.
#pragma once

#include <vector>

#include <wx/string.h>

#include "model/CMainWinChView.h"

class CDataModule;

// The document's values at the head of the views entry.
struct CViewHeader
{
    unsigned int m_toolbar_settings = 0;
    unsigned int m_voltmeter_panel_size = 0;
    unsigned int m_spiro_cal_export = 0;
    unsigned int m_ecg_cal_export = 0;
    unsigned int m_bp_cal_export = 0;
    unsigned int m_peak_cal_export = 0;
    // Written and read as 32-bit unsigned values, so -1 travels as 4294967295.
    unsigned int m_current_sequence_index = 0;
    unsigned int m_current_view = 0;
    int m_time_mode = 0;
};

// What the archive procedures need of the document.
class CDocumentFileSide
{
public:
    virtual ~CDocumentFileSide() = default;
    virtual CViewHeader& GetViewHeader() = 0;
    virtual std::vector<CMainWinChView>& GetViews() = 0;
    // Resets the document and its data module before a file is read.
    virtual void Reset() = 0;
    // Brings the document's views and displayed channels in line with the settings just read.
    virtual void OnAcquisitionSettingsChanged() = 0;
};

// Result codes: 0, 15 when the file could not be written, 16 when it could not be read.
// A data file always carries the output states, sequences and events; `with_sequences` adds them
// to a settings file (`settings_only`).
int SaveDataFile(CDataModule& data, CDocumentFileSide& document, const wxString& path, bool settings_only,
                 bool with_sequences);
// The displayed span as a data file: no import entry, always the sequences.
int SaveSelectionFile(CDataModule& data, CDocumentFileSide& document, const wxString& path);
// The single output-sequence entry, no comment.
int SaveOutputSeqFile(CDataModule& data, const wxString& path);
// Reads the output states, sequences, preset marks and events of an archive's sequence entry into
// the open document and leaves everything else (its recording too) as it is; the document then
// counts as changed. 0, or 16 with a message when the file cannot be read or holds no sequences.
int LoadOutputSeqFile(CDataModule& data, const wxString& path);
// Reads any of the archives above. The whole file is read first, every entry within its limit
// and checked against its CRC, the blocks into a loading folder of their own; only then does it
// replace the document. A file that cannot be read completely (a damaged or unknown entry, one
// past its limit) is refused with 16 and a message naming the file and the entry; a load the user
// stops through the progress gives 16 with `cancelled` set. Both leave the document as it was.
// `checksum_mismatch`, when given, tells whether the archive's comment differs from the sum of its
// entries' CRCs; it never changes what is loaded.
int LoadDataFile(CDataModule& data, CDocumentFileSide& document, const wxString& path, bool load_journal,
                 bool* checksum_mismatch = nullptr, bool* cancelled = nullptr);

// Document info: who made the experiment, its aim, notes and a difficulty level. Stored as the
// info entry of every data and settings file.
#pragma once

#include <memory>

#include <wx/stream.h>
#include <wx/string.h>
#include <wx/zipstrm.h>

#include "model/MyZipEntryPtr.h"

class CSettingInfo
{
public:
    CSettingInfo() { Reset(); }
    virtual ~CSettingInfo() = default;
    CSettingInfo(const CSettingInfo&) = default;
    CSettingInfo& operator=(const CSettingInfo&) = default;

    void Reset();

    wxString GetAuthor() const { return m_author; }
    wxString GetAim() const { return m_aim; }
    wxString GetNotes() const { return m_notes; }
    int GetDifficulty() const { return m_difficulty; }
    void SetAuthor(const wxString& author) { m_author = author; }
    void SetAim(const wxString& aim) { m_aim = aim; }
    void SetNotes(const wxString& notes) { m_notes = notes; }
    void SetDifficulty(int difficulty) { m_difficulty = difficulty; }

    // Writes the section; 0, or 28 when the stream is not usable (nothing written).
    int WriteFile(wxOutputStream& out) const;
    // Reads the section; 0, or 29 when the stream is not usable (record unchanged).
    int ReadFile(wxInputStream& in);
    // Resets the record and reads the info entry of the archive at `path`: the result of
    // ReadFile, or 16 when the file cannot be opened or holds no info entry.
    int ReadZipFile(const wxString& path);

    bool operator==(const CSettingInfo& other) const
    {
        return m_author == other.m_author && m_aim == other.m_aim && m_notes == other.m_notes &&
               m_difficulty == other.m_difficulty;
    }

private:
    wxString m_author;
    // Lines, each ended by a line feed.
    wxString m_aim;
    wxString m_notes;
    int m_difficulty;
};

// Helpers for walking a ZIP archive entry by entry.
#pragma once

#include <wx/stream.h>
#include <wx/zipstrm.h>

// Owner of the archive entry a reader is walking.
class MyZipEntryPtr
{
public:
    explicit MyZipEntryPtr(wxZipEntry* entry = nullptr) : m_entry(entry) {}
    ~MyZipEntryPtr() { delete m_entry; }
    MyZipEntryPtr(const MyZipEntryPtr&) = delete;
    MyZipEntryPtr& operator=(const MyZipEntryPtr&) = delete;

    // Takes over `entry`, deleting the one held before when it is a different one.
    void reset(wxZipEntry* entry = nullptr)
    {
        if (entry != m_entry) {
            delete m_entry;
            m_entry = entry;
        }
    }
    wxZipEntry* get() const { return m_entry; }
    wxZipEntry* operator->() const { return m_entry; }

private:
    wxZipEntry* m_entry;
};

// Reads what is left of the open entry in small steps (nothing is kept), so that the archive
// checks the entry's CRC and length. True when the entry was read to its end without an error.
inline bool DrainZipEntry(wxInputStream& entry)
{
    char buffer[16384];
    while (entry.IsOk())
        entry.Read(buffer, sizeof(buffer));
    return entry.GetLastError() == wxSTREAM_EOF;
}

// True while the archive and the stream under it can take more: a write that failed in the
// stream under an archive is not always reflected in the archive's own state.
inline bool ZipWritable(wxZipOutputStream& zip)
{
    const wxOutputStream* under = zip.GetFilterOutputStream();
    return zip.IsOk() && (!under || under->IsOk());
}

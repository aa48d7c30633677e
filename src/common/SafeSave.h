// The one way a user file is written (data, settings, sequences, protocols, journal copies,
// templates, preferences).
//
// The content goes to a temporary file in the target's folder; every write, the flush and the
// sync to the disk are checked, and only when all of them succeeded is the temporary file renamed
// over the target.
// On any failure the temporary file is removed and the old file stays exactly as it was.
//
// A save that is killed midway cannot remove its temporary file ("." + name + ".saving-XXXXXX").
// Each save holds a lock on its temporary file while it runs, so the next save of the same file
// (and the program's start, for the files it knows) can tell such debris from a save that is still
// running, and removes it.
#pragma once

#include <functional>

#include <wx/stream.h>
#include <wx/string.h>

// Writes the content into `out`; returns false when it could not produce all of it (a read of
// its source failed, a piece reported an error). The stream's own state is checked as well.
using SafeSaveWriter = std::function<bool(wxOutputStream& out)>;

// Writes `path` through `writer` as described above. True when the new file is in place. When it
// is not, `error` (if given) receives the system's error number of the first failure (ENOSPC for
// a full disk, see IsDiskFullError), or EIO when the writer itself gave up.
bool SafeSaveFile(const wxString& path, const SafeSaveWriter& writer, int* error = nullptr);

// Removes the temporary files that killed saves of `path` left beside it: those of this user that
// no running save (of this or another process) holds. Returns how many were removed.
int RemoveStaleSaveTemporaries(const wxString& path);
// The same for every file of `folder`: removes the temporary files of saves of any file there
// (a new file's save killed midway leaves one beside no file) that no running save holds.
int RemoveStaleSaveTemporariesIn(const wxString& folder);

// Told of each save with the target's path as it begins (true) and once it has ended (false),
// on the thread that saves: a program records where its saves run, so that its next start finds
// the temporary files of saves that were killed, also those of a new file's first save, which no
// file it knows has beside it. Sets the observer (empty for none); returns the one it replaces.
using SafeSaveObserver = std::function<void(const wxString& path, bool begins)>;
SafeSaveObserver SetSafeSaveObserver(SafeSaveObserver observer);

// For tests: while an object of this class lives, every write to a temporary file of
// `SafeSaveFile` fails once `bytes` bytes have gone to that file, as a full disk would.
class CSafeSaveWriteLimit
{
public:
    explicit CSafeSaveWriteLimit(long long bytes);
    ~CSafeSaveWriteLimit();
    CSafeSaveWriteLimit(const CSafeSaveWriteLimit&) = delete;
    CSafeSaveWriteLimit& operator=(const CSafeSaveWriteLimit&) = delete;

private:
    long long m_previous;
};

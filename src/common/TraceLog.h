// The one trace-line writer of the program.
//
// Recording, the device drivers, the USB layer and the document write one line per noteworthy
// operation ("Class::Operation value …"). While a log path is set, every line is appended to that
// file, which is opened and closed for each line so that the file is complete up to the last line
// even after a crash; without a path nothing is written. The document points the writer at the
// user data folder's log at start-up.
//
// Safe to call from any thread: one small lock serialises the writers. It is a leaf lock: no other
// lock is taken while it is held, so callers may hold their own locks when they write a line.
#pragma once

#include <wx/string.h>

// Sets the file the lines go to; an empty path switches the writer off.
void SetTraceLogPath(const wxString& path);
wxString GetTraceLogPath();

// Appends `line` and a line feed to the log file, when one is set. A line that cannot be written
// is dropped: tracing never disturbs the operation being traced.
void WriteTraceLine(const wxString& line);

// Replaces the whole log file with `content` (written as it stands, no line feed added), under the
// same lock as the lines. False when no path is set or the file could not be written.
bool RewriteTraceLog(const wxString& content);

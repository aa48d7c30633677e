// Trace lines of the document: the text is written as data (never used as a format), with the
// line feed the trace writer adds in place of a trailing one of the text.
#pragma once

#include <wx/string.h>

#include "common/TraceLog.h"

inline void DocumentTrace(wxString line)
{
    if (line.EndsWith(wxT("\n")))
        line.RemoveLast();
    WriteTraceLine(line);
}

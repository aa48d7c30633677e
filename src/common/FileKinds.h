// File kinds by extension: the one place that tells from a path which format an export, a script
// run, an import or a journal save writes or reads.
//
// The whole extension (the text after the last point of the file name) is compared with fixed,
// untranslated tokens without regard to case: "RUN.TXT" is a text file, "table.xlsx" is none of
// the kinds below.
#pragma once

#include <wx/string.h>

enum class FileKind {
    Unknown,
    Text,        // ".txt"
    Csv,         // ".csv"
    Excel,       // ".xls": tab-separated text
    MatFile,     // ".mat": MAT-file level 5
    Dadisp,      // ".dat": ASCII series file
    Html,        // ".html", ".htm"
    Xml,         // ".xml"
    Png,         // ".png"
    Jpeg,        // ".jpg", ".jpeg"
    DataFile,    // ".tvxdata"
    SettingsFile // ".tvxset"
};

// The kind of an extension given without its point ("txt", "MAT").
FileKind FileKindFromExtension(const wxString& extension);
// The kind of a path by its file name's extension; Unknown without one.
FileKind FileKindFromPath(const wxString& path);

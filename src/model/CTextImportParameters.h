// Options of the last text import; saved as the "import.txt" entry of data and settings files so
// that the next import starts from them.
#pragma once

#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

class CTextImportParameters
{
public:
    CTextImportParameters() { Reset(); }
    virtual ~CTextImportParameters() = default;
    CTextImportParameters(const CTextImportParameters&) = default;
    CTextImportParameters& operator=(const CTextImportParameters&) = default;

    void Reset();

    // Writes the section into the open entry; 0.
    int WriteFile(wxOutputStream& out) const;
    // Resets the record, then reads the section from the open entry; 0.
    int ReadFile(wxInputStream& in);

    // Index of the mode chosen in the import dialog.
    int m_load_mode;
    wxString m_file_name;
    // Sampling speed of the new block: the smallest standard rate not below the entered speed.
    float m_speed;
    int m_num_channels;
    // First data row and column, counted from 0.
    int m_start_row;
    int m_start_column;
    // Column separators in use: any of blank, tab, comma, semicolon and colon.
    wxString m_delimiters;
    int m_num_lines;
    // One title and one unit text per channel; may hold line breaks.
    std::vector<wxString> m_titles;
    std::vector<wxString> m_unit_names;
    bool m_spare;
    // Samples per second as entered for the rows of the file.
    float m_file_speed;
    char m_decimal_point;
};

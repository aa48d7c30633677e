/*
 * Writes the text import options as lines between a begin and an end keyword and reads them back.
 * Single settings share lines split by carets, while titles and unit names get a list block each,
 * one text a line. Reading starts from the values of Reset and overwrites only what the lines
 * supply, so an absent block, line or field keeps its default. Lines with an unknown keyword are
 * passed over.
 */
#include "model/CTextImportParameters.h"

#include "common/CLocaleTextStream.h"
#include "model/SectionText.h"

namespace {

void WriteTexts(wxCLocaleTextOutputStream& text, const char* begin, const char* end,
                const std::vector<wxString>& texts)
{
    // An empty list writes no block, and after Reset the reader then leaves that list empty.
    if (texts.empty())
        return;
    text << begin << "\n";
    // A text must fit on one line, so "Flow", a line break and "rate" are stored as Flow^rate.
    for (const wxString& t : texts)
        text << sectiontext::Replace(t, wxT("\n"), wxT("^")) << "\n";
    text << end << "\n";
}

void ReadTexts(wxCLocaleTextInputStream& text, const wxString& end, std::vector<wxString>& texts)
{
    wxString line;
    // Appends to texts without clearing them, relying on Reset in ReadFile. The end of the stream
    // also ends the list.
    while (sectiontext::ReadLine(text, line)) {
        if (sectiontext::IsKeyword(line, end))
            break;
        texts.push_back(sectiontext::Replace(line, wxT("^"), wxT("\n")));
    }
}

} // namespace

void CTextImportParameters::Reset()
{
    m_load_mode = 2;
    m_file_name.clear();
    m_speed = 100.0f;
    m_num_channels = 1;
    m_start_row = 1;
    m_start_column = 1;
    m_delimiters.clear();
    m_num_lines = 0;
    m_titles.clear();
    m_unit_names.clear();
    m_spare = true;
    m_file_speed = 100.0f;
    m_decimal_point = '.';
}

int CTextImportParameters::WriteFile(wxOutputStream& out) const
{
    wxCLocaleTextOutputStream text(out);
    text << "BEGIN_TEXT_IMPORT_PARAMETERS\n";
    // The order of the fields must match the piece numbers in ReadFile. After Reset the line
    // begins "TEXT_IMPORT_SETTING1^ 2^ 1^ 1^ 1^ ".
    text << "TEXT_IMPORT_SETTING1^ " << m_load_mode << "^ " << m_num_channels << "^ " << m_start_row
         << "^ " << m_start_column << "^ " << m_speed << "^ " << m_file_speed << "^ " << "\n";
    text << "TEXT_IMPORT_SETTING_DELIMITERS^ " << m_delimiters << "\n";
    WriteTexts(text, "BEGIN_TEXT_IMPORT_TITLE_STRING_VCTR", "END_TEXT_IMPORT_TITLE_STRING_VCTR", m_titles);
    WriteTexts(text, "BEGIN_TEXT_IMPORT_UNITS_STRING_VCTR", "END_TEXT_IMPORT_UNITS_STRING_VCTR", m_unit_names);
    text << "END_TEXT_IMPORT_PARAMETERS\n";
    return 0;
}

int CTextImportParameters::ReadFile(wxInputStream& in)
{
    Reset();
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    wxString line;
    bool begun = false;
    while (sectiontext::ReadLine(text, line))
        if (sectiontext::IsKeyword(line, wxT("BEGIN_TEXT_IMPORT_PARAMETERS"))) {
            begun = true;
            break;
        }
    // An entry without the start line is no error: the record stays at its defaults.
    if (!begun)
        return 0;
    while (sectiontext::ReadLine(text, line)) {
        if (sectiontext::IsKeyword(line, wxT("END_TEXT_IMPORT_PARAMETERS")))
            break;
        if (sectiontext::IsKeyword(line, wxT("TEXT_IMPORT_SETTING1"))) {
            const std::vector<wxString> p = sectiontext::Split(line, wxT("^"));
            // Piece 0 is the keyword. Each field is tested for by itself, so a shorter line leaves
            // the remaining ones at their defaults.
            if (p.size() > 1) m_load_mode = sectiontext::ToInt(p[1]);
            if (p.size() > 2) m_num_channels = sectiontext::ToInt(p[2]);
            if (p.size() > 3) m_start_row = sectiontext::ToInt(p[3]);
            if (p.size() > 4) m_start_column = sectiontext::ToInt(p[4]);
            if (p.size() > 5) m_speed = static_cast<float>(sectiontext::ToDouble(p[5]));
            if (p.size() > 6) m_file_speed = static_cast<float>(sectiontext::ToDouble(p[6]));
        } else if (sectiontext::IsKeyword(line, wxT("TEXT_IMPORT_SETTING_DELIMITERS"))) {
            const std::vector<wxString> p = sectiontext::Split(line, wxT("^"));
            wxString delimiters = p.size() > 1 ? p[1] : wxString();
            // The writer puts one blank after the caret, and a blank can itself be a delimiter, so
            // exactly one is removed: for blank and comma the piece holds two blanks and a comma,
            // and blank and comma remain.
            if (delimiters.StartsWith(wxT(" ")))
                delimiters.erase(0, 1);
            m_delimiters = delimiters;
        } else if (sectiontext::IsKeyword(line, wxT("BEGIN_TEXT_IMPORT_TITLE_STRING_VCTR"))) {
            // ReadTexts consumes the lines through the list's own end keyword, so the titles never
            // reach the keyword tests of this loop.
            ReadTexts(text, wxT("END_TEXT_IMPORT_TITLE_STRING_VCTR"), m_titles);
        } else if (sectiontext::IsKeyword(line, wxT("BEGIN_TEXT_IMPORT_UNITS_STRING_VCTR"))) {
            ReadTexts(text, wxT("END_TEXT_IMPORT_UNITS_STRING_VCTR"), m_unit_names);
        }
    }
    return 0;
}

// The report text shared by the automatic marking kinds: a header line of labels and one row
// per cycle, every cell followed by the separator the display settings choose. Values use the
// display precision ("%.<p>f " in the C locale, as every journal text); a value that is not
// available or not finite is written as "-". A row is gathered as plain text and joins the report
// at its end of line.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

class CDisplaySettings;

class CAutomarkReport
{
public:
    CAutomarkReport(wxString& text, const CDisplaySettings& settings, uint32_t columns);
    // Adds a row left without its end of line.
    ~CAutomarkReport();
    CAutomarkReport(const CAutomarkReport&) = delete;
    CAutomarkReport& operator=(const CAutomarkReport&) = delete;

    bool Enabled() const { return m_columns != 0; }
    bool Has(uint32_t bit) const { return (m_columns & bit) != 0; }

    // First label ("Beat#", "Peak#"), then the label of every selected column, then "\n".
    void Label(const wxString& label);
    void EndLine();
    void Number(int number);
    void Value(double value);
    void Missing();
    // A value when `available`, "-" otherwise.
    void Value(double value, bool available)
    {
        if (available)
            Value(value);
        else
            Missing();
    }

private:
    void Flush();

    wxString& m_text;
    wxString m_separator;
    std::string m_row_separator;
    std::string m_row; // the row being written
    int m_precision = 3;
    uint32_t m_columns;
};

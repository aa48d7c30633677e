// The report text shared by the automatic marking kinds: a header line of labels and one row
// per cycle, every cell followed by the separator the display settings choose. Values use the
// display precision ("%.<p>f " in the C locale); a value that is not available or not finite is
// written as "-".
#pragma once

#include <cstdint>

#include <wx/string.h>

class CDisplaySettings;

class CAutomarkReport
{
public:
    CAutomarkReport(wxString& text, const CDisplaySettings& settings, uint32_t columns);

    bool Enabled() const { return m_columns != 0; }
    bool Has(uint32_t bit) const { return (m_columns & bit) != 0; }

    // First label ("Beat#", "Peak#"), then the label of every selected column, then "\n".
    void Label(const wxString& label);
    void EndLine() { m_text << wxT("\n"); }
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
    wxString& m_text;
    wxString m_separator;
    int m_precision = 3;
    uint32_t m_columns;
};

#include "mainwindow/DisplayTimePresets.h"

#include <cmath>
#include <string>

#include "common/NumberText.h"

namespace displaytimes {

char LocaleDecimal()
{
    return numtext::LocaleDecimalSeparator();
}

namespace {

// `bytes` as one complete decimal number written with `decimal` (blanks around it allowed).
bool ReadNumber(std::string bytes, char decimal, double& value)
{
    const size_t first = bytes.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    bytes = bytes.substr(first, bytes.find_last_not_of(" \t") - first + 1);
    // The complete-number check knows only the decimal point: the locale's separator stands in
    // for it (a text with both is no number), and a point is read as well.
    if (decimal != '.' && bytes.find(decimal) != std::string::npos) {
        if (bytes.find('.') != std::string::npos)
            return false;
        for (char& c : bytes)
            if (c == decimal)
                c = '.';
    }
    if (!numtext::IsCompleteNumber(bytes))
        return false;
    value = numtext::ParseDouble(bytes, '.');
    return true;
}

} // namespace

bool ParsePreset(const wxString& text, char decimal, double& value)
{
    if (text.length() > MAX_PRESET_TEXT)
        return false;
    double parsed = 0.0;
    if (!ReadNumber(text.utf8_string(), decimal, parsed))
        return false;
    if (!std::isfinite(parsed) || !(parsed > 0.0))
        return false;
    // A value too small for six decimals would be a row of 0.000000, a display time of 0.
    const std::string row = numtext::FormatFixed(parsed, 6);
    if (row == "0.000000")
        return false;
    // The row must read back as a finite number, which a value next to the largest double may not.
    double back = 0.0;
    if (!ReadNumber(row, '.', back) || !std::isfinite(back))
        return false;
    value = parsed;
    return true;
}

wxString FormatPreset(double value)
{
    return wxString::Format(wxT("%f"), value);
}

std::vector<double> ReadPresetRows(const wxArrayString& rows, char decimal)
{
    std::vector<double> values;
    for (const wxString& row : rows) {
        double value = 0.0;
        if (ParsePreset(row, decimal, value))
            values.push_back(value);
    }
    return values;
}

} // namespace displaytimes

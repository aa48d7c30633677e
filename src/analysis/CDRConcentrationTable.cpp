/*
 * Turns typed table rows into parallel lists of concentrations, and packs these into a record's
 * numbers and texts that Load unpacks again. The texts have no index of their own, so their order
 * is the format: StoreValues appends the labels, the caller the channel titles, then StoreColours
 * the colours.
 */
#include "analysis/CDRConcentrationTable.h"

#include <algorithm>
#include <cmath>

#include "common/NumberText.h"

bool CDRConcentrationTable::ParseConcentration(const wxString& text, double& value)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    const std::string utf8 = trimmed.utf8_string();
    // The nearest double, as the dose-response data file reads its concentrations, so that a
    // typed concentration and the same text read from a file are one value.
    double parsed = 0.0;
    if (!numtext::ParseNearest(utf8, parsed))
        return false;
    value = parsed;
    return true;
}

CDRConcentrationTable::Concentrations CDRConcentrationTable::Read(const std::vector<DRTableRow>& rows)
{
    Concentrations conc;
    double smallest = 1000000000.0;
    bool any_positive = false;
    int zero = -1;
    for (size_t r = 0; r < rows.size(); ++r) {
        double v = 0.0;
        // A skipped row leaves no gap in the lists, so a list index can differ from its table row.
        if (!ParseConcentration(rows[r].value, v))
            continue;
        if (v > 0.0 && v < smallest) {
            smallest = v;
            any_positive = true;
        }
        if (v == 0.0)
            zero = static_cast<int>(conc.values.size());
        conc.values.push_back(v);
        conc.labels.push_back(rows[r].label);
        conc.colours.push_back(rows[r].colour);
        wxString typed = rows[r].value;
        // Trim changes the string in place, hence the copy.
        conc.texts.push_back(typed.Trim(true).Trim(false));
        conc.rows.push_back(static_cast<int>(r));
    }
    // This waits until all rows are read, since the smallest may come last: 0, 10, 1 becomes 0.01,
    // 10, 1, while the text stays as typed.
    if (zero >= 0 && any_positive) {
        conc.values[static_cast<size_t>(zero)] = smallest / 100.0;
        conc.replaced_zero = zero;
    }
    return conc;
}

void CDRConcentrationTable::StoreValues(const Concentrations& conc, std::vector<double>& params,
                                        std::vector<wxString>& texts)
{
    // Cutting to 13 entries drops concentrations stored earlier, so the new ones start at index
    // 13.
    params.resize(FIRST_CONC_INDEX, 0.0);
    params[NUM_CONC_INDEX] = static_cast<double>(conc.values.size());
    params.insert(params.end(), conc.values.begin(), conc.values.end());
    texts.insert(texts.end(), conc.labels.begin(), conc.labels.end());
}

void CDRConcentrationTable::StoreColours(const Concentrations& conc, const std::vector<wxColour>& display_colours,
                                         const wxColour& entry_colour, std::vector<wxString>& texts)
{
    // Load expects exactly two display colours here; another number would shift the row colours.
    for (const wxColour& colour : display_colours)
        texts.push_back(colour.GetAsString(wxC2S_HTML_SYNTAX));
    for (const wxColour& colour : conc.colours)
        texts.push_back(colour.GetAsString(wxC2S_HTML_SYNTAX));
    texts.push_back(entry_colour.GetAsString(wxC2S_HTML_SYNTAX));
}

namespace {

wxColour ColourFrom(const wxString& text, const wxColour& fallback)
{
    wxColour colour;
    return colour.Set(text) ? colour : fallback;
}

} // namespace

CDRConcentrationTable::Loaded CDRConcentrationTable::Load(const COfflineCalcData& record)
{
    Loaded loaded;
    const std::vector<double>& p = record.m_params;
    const std::vector<wxString>& s = record.m_texts;
    // Past this check there are at least 13 entries, so the subtraction below cannot wrap.
    if (p.size() <= NUM_CONC_INDEX)
        return loaded;
    const double stored = p[NUM_CONC_INDEX];
    const size_t present = p.size() - FIRST_CONC_INDEX;
    size_t count = 0;
    if (std::isfinite(stored) && stored > 0.0)
        count = static_cast<size_t>(std::min(std::trunc(stored), static_cast<double>(present)));
    loaded.rows.resize(count);
    for (size_t j = 0; j < count; ++j) {
        const double v = p[FIRST_CONC_INDEX + j];
        loaded.rows[j].value = wxString::FromUTF8(numtext::FormatG(v));
        if (3 + j < s.size())
            loaded.rows[j].label = s[3 + j];
    }
    // First colour index: with 4 rows and 2 channels it is 9, so the display colours are at 9 and
    // 10 and the row colours start at 11.
    const size_t c = record.m_channels.size() + count + 3;
    if (s.size() > c + 2) {
        loaded.display_colours = {ColourFrom(s[c], *wxBLACK), ColourFrom(s[c + 1], *wxRED)};
        for (size_t j = 0; j < count && c + 2 + j < s.size(); ++j)
            loaded.rows[j].colour = ColourFrom(s[c + 2 + j], *wxBLUE);
    }
    return loaded;
}

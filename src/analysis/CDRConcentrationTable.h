// The concentration table of the dose-response module and its share of the settings record.
//
// Each table row holds a concentration (typed text), an identifying label (a mark text or a
// channel title) and a colour. Only rows whose concentration is a number count: they give the
// Conc. list's lines, the results rows and the stored concentrations, in table order. Record
// layout (type 5): m_params 12 = the number of stored rows, 13 onward their concentrations;
// m_texts 0..2 = compound name, units, mark text, then one label per stored row, one title per
// selected channel, the two display colours and one colour per stored row, the entry row's last.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h> // the stock colours
#include <wx/string.h>

#include "model/COfflineCalcData.h"

struct DRTableRow
{
    wxString value;
    wxString label;
    wxColour colour = *wxBLUE;
};

class CDRConcentrationTable
{
public:
    // The first concentration entry and the count before it.
    static constexpr size_t NUM_CONC_INDEX = 12;
    static constexpr size_t FIRST_CONC_INDEX = 13;

    // The rows that hold a number, in table order.
    struct Concentrations
    {
        // The concentrations, a zero replaced by a hundredth of the smallest positive one.
        std::vector<double> values;
        std::vector<wxString> labels;
        std::vector<wxColour> colours;
        // The texts as typed (the Conc. list shows these).
        std::vector<wxString> texts;
        // The table row of each.
        std::vector<int> rows;
        // Index into `values` of the replaced zero, -1 when none was replaced.
        int replaced_zero = -1;
    };

    // The cell text as a concentration: a whole C-locale number, blanks around it allowed, read as
    // the nearest double (the reader of the dose-response data file too).
    static bool ParseConcentration(const wxString& text, double& value);
    // Reads the table. Of several zero rows only the last is replaced, and only when some row
    // holds a positive concentration; otherwise it stays 0.
    static Concentrations Read(const std::vector<DRTableRow>& rows);

    // Writes the count and the concentrations (m_params grown or cut to 13 first, entries 0..11
    // left to the caller) and appends the labels to m_texts.
    static void StoreValues(const Concentrations& conc, std::vector<double>& params, std::vector<wxString>& texts);
    // Appends the display colours, each stored row's colour and `entry_colour` to m_texts.
    static void StoreColours(const Concentrations& conc, const std::vector<wxColour>& display_colours,
                             const wxColour& entry_colour, std::vector<wxString>& texts);

    struct Loaded
    {
        // The stored rows (the entry row not included).
        std::vector<DRTableRow> rows;
        // Set only when the record holds them.
        std::vector<wxColour> display_colours;
        wxColour entry_colour = *wxBLUE;
    };
    // Reads the table back from a record, bounded by the entries present: a huge, negative or
    // NaN count gives only the rows the record holds; missing labels stay empty, missing colours
    // blue.
    static Loaded Load(const COfflineCalcData& record);
};

/*
 * Measures the widths of names and rebuilds a sheet of column labels from them. MeasureLabels runs
 * first and its result goes to Fill, which keeps no state. The widths and the font they were
 * measured in stay in the object between calls, so repeated rebuilds gain from using the same
 * object.
 */
#include "graphs/ui/SweepLabelRow.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "common/SharedConstants.h"
#include "graphs/ui/CSheet.h"

namespace {

// The grid sizes a column to its label as its text width plus this margin.
constexpr int LABEL_MARGIN = 10;
constexpr int SMALLEST_LABEL_COLUMN = 5;
// An empty label gets the width of a fresh grid column.
constexpr int EMPTY_LABEL_WIDTH = 80;

} // namespace

std::vector<int> CSweepLabelRow::MeasureLabels(CSheet& sheet, const wxArrayString& labels)
{
    const size_t n = labels.size();
    const wxFont font = sheet.GetLabelFont();
    // Kept widths hold for one font only. The size limit stops names no longer in use from piling
    // up: with 10 labels the map is emptied once it holds more than 1064.
    if (!m_font.IsOk() || font != m_font || m_widths.size() > 4u * n + 1024u) {
        m_widths.clear();
        m_font = font;
    }
    wxClientDC dc(&sheet);
    dc.SetFont(font);
    std::vector<int> widths(n);
    for (size_t i = 0; i < n; ++i) {
        const wxString& name = labels[i];
        const auto found = m_widths.find(name);
        if (found != m_widths.end()) {
            widths[i] = found->second;
            continue;
        }
        int width = EMPTY_LABEL_WIDTH;
        if (!name.empty()) {
            wxCoord w = 0, h = 0;
            // A name with line breaks is as wide as its widest line.
            dc.GetMultiLineTextExtent(name, &w, &h);
            width = w + LABEL_MARGIN;
        }
        width = std::max(width, SMALLEST_LABEL_COLUMN);
        m_widths.emplace(name, width);
        widths[i] = width;
    }
    return widths;
}

void CSweepLabelRow::Fill(CSheet& sheet, const wxArrayString& labels, const std::vector<int>& widths, int first,
                          int label_height)
{
    const int n = static_cast<int>(std::min(labels.size(), widths.size()));
    // Of 10 names with first at 3, columns 0 to 6 show names 3 to 9; a first past the end leaves
    // no columns.
    first = std::clamp(first, 0, n);
    const int shown = n - first;
    sheet.BeginBatch();
    sheet.CreateGrid(0, shown);
    sheet.SetColLabelHeight(label_height);
    sheet.SetColWidth(-1, 1);
    sheet.SetMinimalAcceptableColWidth(0);
    sheet.SetSelectionBackground(RecordColour);
    // The most common width becomes the default; only the other columns are sized one by one.
    std::unordered_map<int, int> frequency;
    int common = EMPTY_LABEL_WIDTH, common_count = 0;
    for (int i = first; i < n; ++i) {
        const int count = ++frequency[widths[static_cast<size_t>(i)]];
        // On a tie the width that reached the count first stays: 60, 80, 80, 60 gives 80.
        if (count > common_count) {
            common = widths[static_cast<size_t>(i)];
            common_count = count;
        }
    }
    sheet.SetDefaultColSize(common, true);
    for (int c = 0; c < shown; ++c) {
        const size_t index = static_cast<size_t>(c + first);
        sheet.SetColLabelValue(c, labels[index]);
        sheet.SetMinimalColWidth(c, SMALLEST_LABEL_COLUMN);
        if (widths[index] != common)
            sheet.SetColWidth(c, widths[index]);
    }
    sheet.EndBatch();
}

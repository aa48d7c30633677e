/*
 * Moves the published rows of a calculation record into export file lines, into a list of events
 * or into neither, and keeps the last one for display. File lines are gathered while the rows are
 * drained and go out in one append, after which the record's on state may change.
 */
#include "windows/OnlineBarFeed.h"

#include "model/CTvxOnlineCalcData.h"

namespace onlinebar {

CRefreshResult COnlineBarFeed::Refresh(CTvxOnlineCalcData& record, const CBarKind& kind)
{
    CRefreshResult result;
    const int mode = record.m_export_choice;
    const bool to_file = mode >= 2 && kind.m_writes_file;
    const bool to_events = mode == 1 || (mode >= 2 && !kind.m_writes_file);
    std::string text;
    bool header = false;
    CTvxResultRow row;
    while (record.DrainRow(row)) {
        result.m_latest = row;
        result.m_new_rows = true;
        if (to_events)
            result.m_events.push_back(row);
        if (to_file) {
            // A value line holds at least its line feed, so the text is empty only at the first
            // row and the header is added once.
            if (text.empty() && record.m_on_state == 1) {
                header = true;
                text = HeaderLine(kind, record.m_selected_outputs);
            }
            text += ValueLine(kind, row, record.m_selected_outputs);
        }
    }
    if (text.empty())
        return result;
    if (AppendToFile(record.m_export_path, text)) {
        if (header)
            record.m_on_state = 2;
        return result;
    }
    // A path that keeps failing would otherwise be reported at every refresh that brings rows.
    if (!m_reported || m_reported_enabling != record.m_enablings) {
        m_reported = true;
        m_reported_enabling = record.m_enablings;
        result.m_report_failure = true;
        result.m_failed_path = record.m_export_path;
    }
    return result;
}

} // namespace onlinebar

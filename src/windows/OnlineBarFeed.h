// The row side of an online result bar: at each refresh it takes every result row the
// calculation published since the last refresh, and hands each one on as the record's export
// choice says (an event to post for the journal, or a line of the export file). The bar window
// shows the latest row in its cells and posts the events.
#pragma once

#include <vector>

#include <wx/string.h>

#include "model/CTvxResultHandOver.h"
#include "windows/OnlineBarText.h"

class CTvxOnlineCalcData;

namespace onlinebar {

struct CRefreshResult
{
    // The latest row drained in this refresh; m_count 0 when none arrived.
    CTvxResultRow m_latest;
    bool m_new_rows = false;
    // Rows to post as events, in order.
    std::vector<CTvxResultRow> m_events;
    // Set on the first failed write of an enabling: the file that could not be written.
    bool m_report_failure = false;
    wxString m_failed_path;
};

class COnlineBarFeed
{
public:
    // Drains `record`'s rows. With export choice 0 they are only shown; with 1 (and, for bars
    // that write no file, 2 or more) each gives an event; with 2 or more each gives a line of the
    // export file, preceded by the header while the record's on state is 1. The header counts as
    // written (on state 2) only once it is in the file.
    CRefreshResult Refresh(CTvxOnlineCalcData& record, const CBarKind& kind);

private:
    // The enabling whose write failure was reported; none before the first.
    bool m_reported = false;
    unsigned m_reported_enabling = 0;
};

} // namespace onlinebar

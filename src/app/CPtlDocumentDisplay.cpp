// The display window of the document: display time, zoom and its one-step undo, scrolling,
// autoscaling and the stored display times.
#include "app/CPtlDocument.h"

#include <algorithm>

#include <wx/event.h>

#include "app/DocumentFunctions.h"
#include "app/DocumentTrace.h"
#include "common/BusyIndicator.h"
#include "common/Progress.h"

// Keeps the document's display window, a start and a length in seconds plus a sampling rate, and
// hands it to the data module. Zooming, halving, doubling and menu presets first store the current
// start and length through SaveUndo, so the undo command can bring that window back. Scrolling,
// showing the recording's end and returning to the preferred length leave the stored pair alone.
// Some methods only change the members, while others go on to SetDisplayTime or to the data
// module's own display calls. In scope mode, doubling and presets go through the current sweep
// instead.
int CPtlDocument::SetDisplayTime()
{
    // Between two sweeps of a series the display shows the sweep just recorded from its start;
    // the display time stays the one chosen (the next sweep is shown over it), not the length of
    // the recording so far.
    if (m_data_module.m_next_sweep_pending.load() && !m_data_module.m_block_list.empty()) {
        // With 30 s in the file and a last block of 4 s, the display starts at 26 s. Only locals
        // are used, so m_display_start and the scope values keep what was chosen.
        double start = std::max(0.0, GetTotalTimeInFile() - m_data_module.m_block_list.back().GetTimeSpan());
        double length = m_display_length;
        return m_data_module.SetDisplayTime(start, length, m_display_rate);
    }
    const int result = m_data_module.SetDisplayTime(m_display_start, m_display_length, m_display_rate);
    // The scope offset follows the start only once the data module has accepted the window: a
    // start of 5 with element 2 at 2 gives 3.
    if (result == 0 && IsScopeMode())
        m_scope_display[1] = m_display_start - m_scope_display[2];
    return result;
}

int CPtlDocument::ShowRecordingEnd()
{
    // A 60 s recording with a 10 s window starts at 50 s; one shorter than the window starts at 0.
    m_display_start = std::max(0.0, GetTotalTimeInFile() - m_display_length);
    return SetDisplayTime();
}

void CPtlDocument::SetStatusUpdateControls(CProgress* progress)
{
    m_data_module.SetStatusUpdateControls(progress);
    ReportGauge(progress, 0);
}

wxString CPtlDocument::GetDisplayTimeLabel() const
{
    CBusyScope busy;
    return ::GetDisplayTimeLabel(m_display_length);
}

void CPtlDocument::SaveUndo()
{
    m_undo_display_start = m_display_start;
    m_undo_display_length = m_display_length;
}

void CPtlDocument::PlaceCursorsInThirds(bool online)
{
    // For example, 10 s at a rate of 300 is 3000 points, which puts the cursors at points 1000 and
    // 2000. The casts drop fractions.
    const double points = m_display_length * m_display_rate;
    m_data_module.SetCursorPositions(static_cast<long>(points / 3), static_cast<long>(2 * points / 3), online);
}

void CPtlDocument::OnDisplayZoom(bool online)
{
    CBusyScope busy;
    // Must come before the zoom, or the undo would store the new window.
    SaveUndo();
    m_data_module.OnDisplayZoom(m_display_start, m_display_length, online);
    m_scope_display[1] = m_display_start - m_scope_display[2];
}

void CPtlDocument::OnDisplayUndo(bool online)
{
    CBusyScope busy;
    DocumentTrace(wxT("CPtlDocument::OnDisplayUndo \n"));
    // The stored pair is copied, not swapped, so a second undo in a row restores the same window
    // again.
    m_display_start = m_undo_display_start;
    m_display_length = m_undo_display_length;
    PlaceCursorsInThirds(online);
}

void CPtlDocument::OnDisplayHalf(bool online)
{
    CBusyScope busy;
    DocumentTrace(wxT("CPtlDocument::OnDisplayHalf \n"));
    SaveUndo();
    // The start stays put: 10 s shown from 20 s becomes 5 s from 20 s.
    m_display_length /= 2;
    PlaceCursorsInThirds(online);
}

void CPtlDocument::OnDisplayDouble()
{
    CBusyScope busy;
    DocumentTrace(wxT("CPtlDocument::OnDisplayDouble \n"));
    SaveUndo();
    if (IsScopeMode()) {
        // The current sweep again, with the window as it stands.
        m_data_module.SetDisplaySweep(m_current_sweep_index, m_display_start, m_display_length, m_display_rate);
        return;
    }
    const CDisplaySettings settings = m_data_module.GetDisplaySettings();
    m_data_module.OnDisplayDouble(m_display_start, m_display_length, settings.m_max_display_points,
                                  settings.m_max_online_points);
}

void CPtlDocument::OnScopeDisplayDouble()
{
    CBusyScope busy;
    DocumentTrace(wxT("CPtlDocument::OnScopeDisplayDouble \n"));
    SaveUndo();
    m_display_length *= 2;
}

void CPtlDocument::OnSetDisplayFromMenu(int index)
{
    CBusyScope busy;
    SaveUndo();
    if (IsScopeMode()) {
        m_data_module.SetDisplaySweepFromMenu(index, m_current_sweep_index, m_display_start, m_display_length,
                                              m_display_rate);
        return;
    }
    const CDisplaySettings settings = m_data_module.GetDisplaySettings();
    m_data_module.OnSetDisplayFromMenu(index, m_display_start, m_display_length, settings.m_max_display_points,
                                       settings.m_max_online_points);
    // A preset that the display's point limit shortens says so, and what it shows instead.
    const std::vector<double> presets = m_data_module.GetDisplayTimesVector();
    if (index < 0 || static_cast<size_t>(index) >= presets.size() ||
        (m_data_module.GetRecordingMode() & RECORD_RUNNING) != 0)
        return;
    const double asked = presets[static_cast<size_t>(index)];
    const double total = GetTotalTimeInFile();
    // The request is capped at the recording's length, so 60 s asked of a 20 s recording that
    // shows all 20 s gives no message. The relative margin absorbs rounding.
    if (total > 0.0 && m_display_length < std::min(asked, total) * (1.0 - 1e-6)) {
        const wxString text = wxString::Format(
            _("A display time of%s cannot be shown: the display holds at most %ld points per channel "
              "(Edit > Preferences > Options, Maximum display points), which at this recording's sampling "
              "speed is%s: the display shows that."),
            CDataModule::MyFormatTime(asked).Trim(), static_cast<long>(settings.m_max_display_points),
            CDataModule::MyFormatTime(m_display_length).Trim());
        Ui().ShowMessage(text, _("Display Time"));
    }
}

void CPtlDocument::SetPreferedDisplayTime()
{
    CBusyScope busy;
    DocumentTrace(wxT("CPtlDocument::SetPreferedDisplayTime \n"));
    m_display_length = m_preferred_display_length;
    SetDisplayTime();
}

double CPtlDocument::GetMaxScrollPos() const
{
    return ::GetMaxScrollPos(m_display_rate, GetTotalTimeInFile());
}

int CPtlDocument::SetScrollPosition(wxScrollEvent& event)
{
    return SetScrollPosition(event.GetEventType(), event.GetPosition());
}

int CPtlDocument::SetScrollPosition(int type, int position)
{
    // Line steps move the start by a fifth of the window, 2 s for a 10 s window, and ignore the
    // position; other events compute the start from it.
    if (type == wxEVT_SCROLL_LINEUP)
        m_display_start -= m_display_length / 5;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        m_display_start += m_display_length / 5;
    else
        m_display_start = ScrollPositionToStart(position, m_display_rate, GetTotalTimeInFile(), m_display_length);
    // Written as a negation so that a NaN start also becomes 0, as a negative one does.
    if (!(m_display_start > 0))
        m_display_start = 0;
    m_scroll_position = position;
    return position;
}

void CPtlDocument::OnAutoScaleAll()
{
    // The empty check protects the access to the first view below.
    if (m_data_module.GetDisplayedChannelsIndices().none() || m_main_window_view.empty())
        return;
    for (const Dspl_Channel_info& entry : m_main_window_view[0].m_chart_channels) {
        int id = entry.m_mapped_index;
        if (CDisplayChannel* channel = m_data_module.FindDsplChannelByMappedIndex(id))
            channel->AutoScale(false);
    }
}

void CPtlDocument::OnManageDisplayMenu()
{
    std::vector<double> times = m_data_module.GetDisplayTimesVector();
    // The dialog edits a local copy; the stored times are replaced only when it returns true.
    if (Dialogs().EditDisplayTimes(times))
        m_data_module.SetDisplayTimesVector(times);
}

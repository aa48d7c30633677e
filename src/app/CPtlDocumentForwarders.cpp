// Marks, channel edits, the offset command, cursors and Find, the scope display and the paused
// display of a recording.
#include "app/CPtlDocument.h"

#include <cmath>

#include "app/DocumentTrace.h"
#include "common/BusyIndicator.h"
#include "common/SharedConstants.h"

// ---- Marks

int CPtlDocument::AddOnlineMark(const wxString& text, int ch)
{
    // The mark text is user text: it is an argument of the line, never its format.
    DocumentTrace(wxString::Format(wxT("CPtlDocument::AddOnlineMark:%s, ch= %d \n"), text, ch));
    CBusyScope busy;
    return m_data_module.AddOnlineMark(text, ch);
}

int CPtlDocument::AddOfflineMark(const wxString& text, int ch)
{
    DocumentTrace(wxString::Format(wxT("CPtlDocument::AddOfflineMark:%s, ch= %d \n"), text, ch));
    CBusyScope busy;
    return m_data_module.AddOfflineMark(text, ch);
}

int CPtlDocument::DeleteMark(int number)
{
    CBusyScope busy;
    const int result = m_data_module.DeleteMark(number);
    UpdateMarksinBlocks();
    return result;
}

int CPtlDocument::SetMarkPosition(int number, int ch, double y)
{
    CBusyScope busy;
    return m_data_module.SetMarkPosition(number, ch, y);
}

std::vector<MarkValueTime>* CPtlDocument::GetMarkTimeVector(bool refresh)
{
    CBusyScope busy;
    return m_data_module.GetMarkTimeVector(refresh);
}

void CPtlDocument::UpdateMarksinBlocks()
{
    CBusyScope busy;
    m_data_module.UpdateMarksinBlocks();
}

// ---- Channel edits

void CPtlDocument::InvertChannel(int ch_type, int mapped_index)
{
    DocumentTrace(wxString::Format(wxT("CPtlDocument::InvertChannel:ch_type = %d, mapped_index= %d \n"), ch_type,
                                   mapped_index));
    CBusyScope busy;
    m_data_module.InvertChannel(ch_type, mapped_index);
}

void CPtlDocument::SetInputMode(int raw_ch, int mode)
{
    DocumentTrace(wxString::Format(wxT("CPtlDocument::SetInputMode: raw_ch = %d, mode = %d \n"), raw_ch, mode));
    m_data_module.SetInputMode(raw_ch, mode);
}

int CPtlDocument::SetCalibrationFunction(const CChannelUnitsSettings& units, int kind, int index, long cursor1,
                                         long cursor2, bool all, bool next)
{
    CBusyScope busy;
    return m_data_module.SetCalibrationFunction(units, kind, index, cursor1, cursor2, all, next);
}

int CPtlDocument::SetBaseline(const CDisplayChannel* channel, int mapped_index, long cursor1, long cursor2)
{
    // A channel without its units record has no calibration to shift.
    constexpr int CODE_NO_CHANNEL_INFO = 22;
    if (!channel || !channel->GetUnitsSettings())
        return CODE_NO_CHANNEL_INFO;
    int kind = 0;
    int index = 0;
    CChannelUnitsSettings units;
    double mean = 0.0;
    {
        CBusyScope busy;
        kind = channel->GetChKind();
        if (kind < 0 || kind > 3)
            return CODE_NO_CHANNEL_INFO;
        index = mapped_index - CHANNEL_START_INDEX[kind];
        units = *channel->GetUnitsSettings();
        mean = channel->GetMeanValue(cursor1, cursor2);
    }
    double value = mean;
    bool next = false;
    bool all = false;
    if (!Dialogs().AskOffset(mean, value, next, all))
        return 0;
    // A typed text that is no number must not become the channel's calibration.
    if (!std::isfinite(value))
        return 0;
    const double shift = value - mean;
    units.m_cal_offset += shift;
    units.m_scale_max += shift;
    units.m_scale_min += shift;
    CBusyScope busy;
    return m_data_module.SetCalibrationFunction(units, kind, index, cursor1, cursor2, all, next);
}

int CPtlDocument::DeleteCompChannel(int k)
{
    if (Ui().AskYesNo(_("Are you sure you want to delete this Computed Channel?"), _("Delete Channel")) !=
        CUiServices::ANSWER_YES)
        return 0;
    // The views name their channels by id too: the deleted channel leaves them and the later
    // computed channels keep their places under their new ids.
    const int result = m_data_module.DeleteCompChannel(k, &m_main_window_view);
    OnAcquisitionSettingsChanged();
    return result;
}

// ---- Paused display of a recording

int CPtlDocument::OnPauseDisplay()
{
    DocumentTrace(wxT("CPtlDocument::OnPauseDisplay \n"));
    const int result = m_data_module.OnPauseDisplay();
    // The last screenful of what has been recorded so far.
    if (result == 0)
        ShowRecordingEnd();
    return result;
}

int CPtlDocument::OnResumeDisplay()
{
    DocumentTrace(wxT("CPtlDocument::OnResumeDisplay \n"));
    return m_data_module.OnResumeDisplay();
}

// ---- Scope display

void CPtlDocument::SetDisplaySweep(int& sweep)
{
    CBusyScope busy;
    m_data_module.SetDisplaySweep(sweep, m_display_start, m_display_length, m_display_rate);
    m_current_sweep_index = sweep;
    m_scope_display[0] = m_display_length;
    m_scope_display[2] = m_display_start;
    m_scope_display[1] = 0.0;
    m_scope_display[3] = m_data_module.GetMaxTimeSpan();
}

void CPtlDocument::UpdateScopeDisplayGraph(const std::vector<int>& selected, bool average)
{
    m_scope_display[3] =
        m_data_module.UpdateScopeDisplayGraph(average, m_current_sweep_index, m_scope_display[2], m_scope_display[1],
                                              m_display_start, m_display_length, m_display_rate, selected);
}

// ---- Cursors and Find

int CPtlDocument::FindAndPlaceCursors(bool next)
{
    double t1 = 0.0;
    double t2 = 0.0;
    const int result = m_data_module.FindAndPlaceCursors(next, t1, t2);
    if (result != 0)
        return result;
    if (t2 - t1 > m_display_length)
        m_display_length = 1.5 * (t2 - t1);
    m_display_start = (t1 + t2 - m_display_length) / 2;
    // The window Find made is shown whatever the preferred display point limit; the display's
    // own limit may still shorten it (with a word to the user), and the window is then placed
    // again around the pair, or from just before cursor 1 where the pair is longer than it.
    m_data_module.KeepDisplayWindow(m_display_start, m_display_length);
    const double asked = m_display_length;
    SetDisplayTime();
    if (m_display_length < asked && (t1 < m_display_start || t2 > m_display_start + m_display_length)) {
        m_display_start = t2 - t1 <= m_display_length ? (t1 + t2 - m_display_length) / 2
                                                      : t1 - 0.05 * m_display_length;
        SetDisplayTime();
    }
    m_data_module.SetCursorPosition(t1, t2, false);
    return 0;
}

int CPtlDocument::GoToTime(long seconds)
{
    const double t = m_data_module.GoToTime(seconds);
    if (!(t > 0))
        return 0;
    m_display_start = t - m_display_length / 2;
    SetDisplayTime();
    // At a third and two thirds of the window as the data module settled it.
    m_data_module.SetCursorPosition(m_display_start + 0.33 * m_display_length,
                                    m_display_start + 0.66 * m_display_length, false);
    return 0;
}

int CPtlDocument::SetCursorPosition(double time1, double time2, bool online)
{
    m_data_module.SetCursorPosition(time1, time2, online);
    return 0;
}

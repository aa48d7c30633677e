// The views of the document and the acquisition-settings changes that rebuild them.
#include "app/CPtlDocument.h"

#include "app/DocumentTrace.h"
#include "common/BusyIndicator.h"

namespace {

// The displayed-channel set below is a bitset of the same 256 bits, so every id from 0 to 255 can
// be tested; with a larger value here, test() would throw std::out_of_range.
constexpr int NUM_CHANNEL_IDS = 256;

// Fills a table indexed by mapped index, so that sizes outlive the clearing of the list. Channels
// not in the list get 1.0, entries with an index outside 0 to 255 are skipped, and of duplicates
// the last one wins.
void NoteSizes(const std::vector<Dspl_Channel_info>& list, float (&sizes)[NUM_CHANNEL_IDS])
{
    for (float& size : sizes)
        size = 1.0f;
    for (const Dspl_Channel_info& entry : list)
        if (entry.m_mapped_index >= 0 && entry.m_mapped_index < NUM_CHANNEL_IDS)
            sizes[entry.m_mapped_index] = entry.m_size;
}

} // namespace

// The settings are written into the data module's own object first, because both the module's
// handler and the rebuilding of the views read them from there. With keep_display_time the length
// now shown also becomes the preferred one.
void CPtlDocument::SetAcquisitionSettings(const CAcquisitionSettings& settings, bool keep_display_time,
                                          bool send_event)
{
    DocumentTrace(wxT("CPtlDocument::SetAcquisitionSettings entered\n"));
    *m_data_module.GetAcquisitionSettings() = settings;
    m_data_module.OnAcquisitionSettingsChanged(send_event);
    m_acquisition_mode = settings.m_acq_mode;
    OnAcquisitionSettingsChanged();
    if (keep_display_time)
        m_preferred_display_length = m_display_length;
    OnSettingsChanged();
}

// Rebuilds view 0 from the channels the data module displays, drops chart entries without a
// display channel from every view, then binds what is left. It also creates view 0 when there is
// none, which GetCurrentView and CreateNewView rely on.
void CPtlDocument::OnAcquisitionSettingsChanged()
{
    DocumentTrace(wxT("CPtlDocument::OnAcquisitionSettingsChanged entered\n"));
    m_acquisition_mode = m_data_module.GetAcquisitionMode();
    std::bitset<256> displayed = m_data_module.GetDisplayedChannelsIndices();
    // With nothing displayed, channel 0 stands in, so the default view's lists are not built
    // empty. The pass over the views further down still removes its chart entry if the data module
    // has no such channel.
    if (displayed.none())
        displayed.set(0);
    if (m_main_window_view.empty())
        m_main_window_view.emplace_back();

    CMainWinChView& def = m_main_window_view[0];
    def.m_name = _("Default View");
    float chart_sizes[NUM_CHANNEL_IDS];
    float volt_sizes[NUM_CHANNEL_IDS];
    // The sizes must be read before the lists are cleared. A channel of size 2.5 that is still
    // displayed keeps 2.5, while one that was not in the list starts at 1.0.
    NoteSizes(def.m_chart_channels, chart_sizes);
    NoteSizes(def.m_voltmeter_channels, volt_sizes);
    def.m_chart_channels.clear();
    def.m_voltmeter_channels.clear();
    for (int id = 0; id < NUM_CHANNEL_IDS; ++id) {
        if (!displayed.test(static_cast<size_t>(id)))
            continue;
        Dspl_Channel_info chart(id);
        chart.m_size = chart_sizes[id];
        def.m_chart_channels.push_back(chart);
        Dspl_Channel_info volt(id);
        volt.m_size = volt_sizes[id];
        def.m_voltmeter_channels.push_back(volt);
    }

    // Only the chart lists are filtered. Voltmeter entries stay, and BindViews gives them whatever
    // the lookup returns, which can be null.
    for (CMainWinChView& view : m_main_window_view) {
        std::vector<Dspl_Channel_info> kept;
        for (const Dspl_Channel_info& entry : view.m_chart_channels) {
            int id = entry.m_mapped_index;
            CDisplayChannel* channel = m_data_module.FindDsplChannelByMappedIndex(id);
            if (!channel)
                continue;
            kept.push_back(entry);
        }
        view.m_chart_channels = kept;
    }
    // Assignment leaves entries unbound, so the channels are bound after the copy.
    BindViews();
    // Rebuilding the views from the settings changes nothing the user made: whoever changed the
    // settings marked the document changed.
    DocumentTrace(wxT("CPtlDocument::OnAcquisitionSettingsChanged exit\n"));
}

// In a view other than the default the channel is hidden in that view alone. In the default view,
// or with an index out of range, it is hidden in the data module after a confirmation, and the
// rebuild carries that to the other views. Any answer but yes returns 0 and changes nothing.
int CPtlDocument::HideChannel(int mapped_index)
{
    DocumentTrace(wxString::Format(wxT("CPtlDocument::HideChannel:ch_mapped_index = %d \n"), mapped_index));
    if (m_current_view != 0 && m_current_view > 0 && m_current_view < static_cast<int>(m_main_window_view.size())) {
        CMainWinChView& view = m_main_window_view[static_cast<size_t>(m_current_view)];
        const int result = view.HideChannel(mapped_index);
        BindViews();
        return result;
    }
    if (Ui().AskYesNoCancel(_("Hiding a Channel in Default view will disable the channel for all view\n Do you want "
                              "to continue ?"),
                            _("Hide Channel Dialog")) != CUiServices::ANSWER_YES)
        return 0;
    const int result = m_data_module.HideChannel(mapped_index, true);
    if (!m_main_window_view.empty()) {
        CMainWinChView& def = m_main_window_view[0];
        def.HideChannel(mapped_index);
        def.ChangeVoltmeterChannel(mapped_index, false, nullptr);
    }
    OnAcquisitionSettingsChanged();
    return result;
}

// Looks up the display channel of every entry again and records the generation the pointers belong
// to. It has to run after entries are copied or display channels replaced; GetCurrentView compares
// the generation to notice the latter.
void CPtlDocument::BindViews()
{
    for (CMainWinChView& view : m_main_window_view) {
        for (Dspl_Channel_info& entry : view.m_chart_channels) {
            int id = entry.m_mapped_index;
            entry.m_dspl_channel = m_data_module.FindDsplChannelByMappedIndex(id);
        }
        for (Dspl_Channel_info& entry : view.m_voltmeter_channels) {
            int id = entry.m_mapped_index;
            // A voltmeter entry may have a negative index, which stands for no channel and is
            // bound to null without a lookup.
            entry.m_dspl_channel = id < 0 ? nullptr : m_data_module.FindDsplChannelByMappedIndex(id);
        }
    }
    m_views_generation = CDisplayChannel::GetGeneration();
}

// Falls back to view 0 when the index is out of range, creating that view if needed, so the result
// is never null. The pointer goes into the vector and is invalid once views are added or erased.
CMainWinChView* CPtlDocument::GetCurrentView()
{
    if (m_current_view < 0 || m_current_view >= static_cast<int>(m_main_window_view.size())) {
        if (m_main_window_view.empty())
            OnAcquisitionSettingsChanged();
        m_current_view = 0;
    }
    // The data module may have replaced its display channels on its own (a block edit reads the
    // blocks back): the views take the channels there are now.
    if (m_views_generation != CDisplayChannel::GetGeneration() && !CDisplayChannel::IsBeingReplaced())
        BindViews();
    return &m_main_window_view[static_cast<size_t>(m_current_view)];
}

// An index out of range counts as the default view, in line with the fallback in GetCurrentView.
bool CPtlDocument::IsDefaultView() const
{
    return m_current_view <= 0 || m_current_view >= static_cast<int>(m_main_window_view.size());
}

// An invalid index selects view 0; 38 is returned only when there are no views at all.
int CPtlDocument::SetCurrentView(int n)
{
    const int count = static_cast<int>(m_main_window_view.size());
    if (n < 0 || n >= count) {
        DocumentTrace(wxString::Format(wxT("CPtlDocument::SetCurrentView: invalid view %d of %d views"), n, count));
        n = 0;
    }
    if (count == 0)
        return 38;
    // Choosing, adding or deleting a view changes the settings file.
    const bool changed = m_current_view != n;
    m_current_view = n;
    const int result = UpdateCurrentView();
    if (changed)
        OnSettingsChanged();
    return result;
}

// Applies the view's own display time: a positive one becomes the display length, ALL_DATA shows
// everything, and any other value leaves the displayed range as it is.
int CPtlDocument::UpdateCurrentView()
{
    if (m_current_view < 0 || m_current_view >= static_cast<int>(m_main_window_view.size()))
        return 38;
    BindViews();
    CMainWinChView& view = m_main_window_view[static_cast<size_t>(m_current_view)];
    DocumentTrace(view.GetViewInfo());
    if (view.m_display_time > 0) {
        m_display_length = view.m_display_time;
        SetDisplayTime();
    } else if (view.m_display_time == CMainWinChView::ALL_DATA) {
        if (IsScopeMode()) {
            // In the scope modes "all data" is the whole current sweep.
            m_data_module.SetDisplaySweep(m_current_sweep_index, m_display_start, m_display_length, m_display_rate);
        } else {
            const CDisplaySettings settings = m_data_module.GetDisplaySettings();
            m_data_module.OnDisplayAllData(m_display_start, m_display_length, settings.m_max_display_points,
                                           settings.m_max_online_points);
        }
    }
    return 0;
}

int CPtlDocument::CreateNewView()
{
    DocumentTrace(wxString::Format(wxT("CPtlDocument::CreateNewView:m_current_view = %d \n"), m_current_view));
    if (m_main_window_view.empty())
        OnAcquisitionSettingsChanged();
    // The new view starts from the default view, whichever view is current. Its entries are bound
    // when SetCurrentView selects it.
    CMainWinChView copy = m_main_window_view[0];
    copy.m_name = m_main_window_view[0].m_name + _(" Copy");
    m_main_window_view.push_back(copy);
    SetCurrentView(static_cast<int>(m_main_window_view.size()) - 1);
    m_data_module.m_changed_parts.set(0);
    return 0;
}

int CPtlDocument::DuplicateView()
{
    DocumentTrace(wxString::Format(wxT("CPtlDocument::DuplicateView:m_current_view = %d \n"), m_current_view));
    // Copied by value before the push_back, which may move the vector's elements and leave the
    // returned pointer dangling.
    CMainWinChView copy = *GetCurrentView();
    copy.m_name += _(" Copy");
    m_main_window_view.push_back(copy);
    SetCurrentView(static_cast<int>(m_main_window_view.size()) - 1);
    m_data_module.m_changed_parts.set(0);
    return 0;
}

// The default view cannot be deleted and gives 39. A declined question returns 0, just as a
// deletion does.
int CPtlDocument::DeleteCurrentView()
{
    DocumentTrace(wxString::Format(wxT("CPtlDocument::DeleteCurrentView:m_current_view = %d \n"), m_current_view));
    if (m_current_view <= 0)
        return 39;
    if (m_current_view < static_cast<int>(m_main_window_view.size()) &&
        Ui().AskYesNoCancel(_("Are you sure you want to delete this View?"), _("Delete View")) ==
            CUiServices::ANSWER_YES) {
        m_main_window_view.erase(m_main_window_view.begin() + m_current_view);
        // m_current_view still holds the erased index, at least 1 here, so the view before it is
        // selected: deleting view 2 selects view 1. As the index differs, SetCurrentView also
        // reports the settings change.
        SetCurrentView(m_current_view - 1);
        m_data_module.m_changed_parts.set(0);
    }
    return 0;
}

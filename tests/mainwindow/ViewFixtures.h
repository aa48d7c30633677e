// Views built from channel ids for the tests of the views page and its model.
#pragma once

#include <vector>

#include "model/CMainWinChView.h"

namespace viewfixtures {

// A view with chart and voltmeter entries of size 1 for the given channel ids.
inline CMainWinChView View(const wxString& name, const std::vector<int>& chart, const std::vector<int>& volt = {},
                           int x = -1, int y = -1, double time = -1.0, int flags = 0)
{
    CMainWinChView view;
    view.m_name = name;
    for (int id : chart)
        view.m_chart_channels.emplace_back(id);
    for (int id : volt)
        view.m_voltmeter_channels.emplace_back(id);
    view.m_xy_x_channel = x;
    view.m_xy_y_channel = y;
    view.m_display_time = time;
    view.m_show_flags = flags;
    return view;
}

// The channel ids of `entries`, in order.
inline std::vector<int> Ids(const std::vector<Dspl_Channel_info>& entries)
{
    std::vector<int> ids;
    for (const Dspl_Channel_info& entry : entries)
        ids.push_back(entry.m_mapped_index);
    return ids;
}

} // namespace viewfixtures

#include "graphs/ui/CStripColumnPanel.h"

#include <algorithm>
#include <vector>

#include <wx/laywin.h>
#include <wx/sashwin.h>

#include "app/CPtlDocument.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/ChannelCommands.h"
#include "model/CMainWinChView.h"

CStripColumnPanel::CStripColumnPanel(int first_sash_id, int first_strip_id, bool creates_on_layout)
    : m_first_sash_id(first_sash_id), m_first_strip_id(first_strip_id), m_creates_on_layout(creates_on_layout)
{
    std::fill(std::begin(m_heights), std::end(m_heights), 16);
}

bool CStripColumnPanel::CreateColumn(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style, CPtlDocument* document)
{
    wxPanel::Create(parent, id, pos, size, style, wxT("panel"));
    m_document = document;
    RefreshView();
    Bind(wxEVT_SASH_DRAGGED, &CStripColumnPanel::OnSashwindowSashDragged, this, m_first_sash_id,
         m_first_sash_id + 256);
    Bind(wxEVT_SIZE, &CStripColumnPanel::OnSize, this);
    for (int command : {ID_CH_UNITS_SIMPLE, ID_CH_UNITS_ADVANCED, ID_CH_UNITS_OFFSET, ID_CH_UNITS_OFF, ID_CH_HIDE,
                        ID_CH_MINIMIZE, ID_CH_RESTORE_SIZE, ID_CH_DELETE, ID_CH_INVERT})
        Bind(wxEVT_MENU, &CStripColumnPanel::OnChannelCommand, this, command);
    return true;
}

wxSashLayoutWindow* CStripColumnPanel::GetSashWindow(int i) const
{
    return (i >= 0 && i < m_strip_count) ? m_sash[i] : nullptr;
}

int CStripColumnPanel::GetStripHeight(int i) const
{
    return (i >= 0 && i < MAX_STRIPS) ? m_heights[i] : 0;
}

void CStripColumnPanel::RefreshView()
{
    m_view = m_document ? m_document->GetCurrentView() : nullptr;
}

int CStripColumnPanel::ShownCount() const
{
    return m_view ? static_cast<int>(std::min<size_t>(m_view->m_chart_channels.size(), MAX_STRIPS)) : 0;
}

CChartDialogs& CStripColumnPanel::Dialogs() const
{
    // The owner hands the dialogs in; without them every dialog answers Cancel.
    return m_dialogs ? *m_dialogs : GetNullChartDialogs();
}

int CStripColumnPanel::CurrentStrip()
{
    RefreshView();
    const int i = CurrentId() - m_first_strip_id;
    return (m_view && i >= 0 && i < ShownCount() && i < m_strip_count) ? i : -1;
}

CDisplayChannel* CStripColumnPanel::CurrentChannel(int& strip)
{
    strip = CurrentStrip();
    return strip < 0 ? nullptr : m_view->m_chart_channels[static_cast<size_t>(strip)].m_dspl_channel;
}

// ---------------------------------------------------------------------------------------------
// Strips and their layout

void CStripColumnPanel::GrowTo(int n)
{
    while (m_strip_count < std::min(n, MAX_STRIPS)) {
        const int k = m_strip_count;
        m_sash[k] = new wxSashLayoutWindow(this, m_first_sash_id + k, wxDefaultPosition, wxDefaultSize,
                                           wxSW_3D | wxCLIP_CHILDREN, wxT("layoutWindow"));
        m_sash[k]->SetSashVisible(wxSASH_BOTTOM, true);
        CreateStrip(m_sash[k], k, m_first_strip_id + k);
        ++m_strip_count;
    }
}

void CStripColumnPanel::ShowSashes(int bound)
{
    const int n = std::min(bound, m_strip_count);
    for (int i = 0; i < n; ++i)
        m_sash[i]->SetSashVisible(wxSASH_BOTTOM, i + 1 < n);
}

void CStripColumnPanel::ResizeChannels()
{
    RefreshView();
    if (!m_view)
        return;
    if (m_creates_on_layout && m_strip_count < ShownCount())
        ChangeView();
    const wxSize client = GetClientSize();
    const int n = std::min(ShownCount(), m_strip_count);
    std::vector<float> sizes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        sizes[static_cast<size_t>(i)] = m_view->m_chart_channels[static_cast<size_t>(i)].m_size;
    const std::vector<int> layout = CStripLayout::Heights(sizes, client.y);
    for (int i = 0; i < m_strip_count; ++i)
        m_sash[i]->Show(i < n);
    int y = 0;
    for (int i = 0; i < n; ++i) {
        // A sash window hands its strip its height less its sashes and borders: below those (a
        // panel not yet laid out, too low for its strips) the strip would be asked for a negative
        // height. The sashes counted are those it shows now: after the view lost strips, a strip
        // that was above others keeps its bottom sash until the strips are made anew.
        int sashes = 0;
        for (wxSashEdgePosition edge : {wxSASH_TOP, wxSASH_BOTTOM})
            if (m_sash[i]->GetSashVisible(edge))
                sashes += m_sash[i]->GetDefaultBorderSize();
        const int frame = sashes + 2 * m_sash[i]->GetExtraBorderSize();
        const int h = std::max(layout[static_cast<size_t>(i)], frame);
        // Likewise across: a panel of no width yet still gives the strip none below 0.
        const int w = std::max(client.x, 2 * m_sash[i]->GetExtraBorderSize());
        m_heights[i] = h;
        m_sash[i]->SetSize(0, y, w, h, wxSIZE_AUTO);
        // The sash window fits its strip inside its borders and sash; it is told at once rather
        // than when its own size event arrives.
        m_sash[i]->SizeWindows();
        if (!m_sash[i]->GetChildren().empty())
            m_sash[i]->GetChildren().front()->Layout();
        y += h;
    }
    Update();
    Refresh();
}

void CStripColumnPanel::OnChSizeReset()
{
    RefreshView();
    if (m_view) {
        for (Dspl_Channel_info& entry : m_view->m_chart_channels)
            entry.m_size = 1.0f;
    }
    ResizeChannels();
}

void CStripColumnPanel::OnSize(wxSizeEvent& event)
{
    if (m_document)
        ResizeChannels();
    event.Skip();
}

void CStripColumnPanel::OnSashwindowSashDragged(wxSashEvent& event)
{
    RefreshView();
    const int d = event.GetId() - m_first_sash_id;
    if (m_view && d >= 0 && d < m_strip_count - 1) {
        const int n = std::min(ShownCount(), m_strip_count);
        std::vector<int> current(static_cast<size_t>(m_strip_count));
        std::vector<int> heights(static_cast<size_t>(m_strip_count));
        for (int i = 0; i < m_strip_count; ++i) {
            current[static_cast<size_t>(i)] = m_sash[i]->GetSize().y;
            heights[static_cast<size_t>(i)] = m_heights[i];
        }
        std::vector<float> sizes;
        if (CStripLayout::Drag(d, event.GetDragRect().height, event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE,
                               GetClientSize().y, current, n, heights, sizes)) {
            std::copy(heights.begin(), heights.end(), m_heights);
            // With every strip at its header the shares say nothing: the sizes stay as they were.
            const bool all_headers = std::all_of(heights.begin(), heights.begin() + n,
                                                 [](int h) { return h <= CStripLayout::HEADER_HEIGHT; });
            for (int k = 0; k < n && !all_headers; ++k)
                m_view->m_chart_channels[static_cast<size_t>(k)].m_size = sizes[static_cast<size_t>(k)];
        }
    }
    ResizeChannels();
    event.Skip();
}

wxBitmap CStripColumnPanel::GetScreenBitmap()
{
    RefreshView();
    const int count = m_view ? std::min(ShownCount(), m_strip_count) : m_strip_count;
    channelcommands::PictureOverlays strips;
    for (int i = 0; i < count; ++i) {
        if (!m_sash[i]->GetChildren().empty())
            strips.emplace_back(m_sash[i]->GetChildren().front(), StripPicture(i));
    }
    return channelcommands::ComposePicture(*this, strips);
}

// ---------------------------------------------------------------------------------------------
// Channel commands

void CStripColumnPanel::OnChannelCommand(wxCommandEvent& event)
{
    channelcommands::ChannelCommandTarget target;
    target.parent = this;
    target.document = m_document;
    target.dialogs = &Dialogs();
    target.channel = CurrentChannel(target.strip);
    target.view = m_view;
    ReadCursors(target.channel, target.cursor1, target.cursor2);
    switch (channelcommands::RunChannelCommand(event.GetId(), target)) {
    case channelcommands::EFollowUp::Units: AfterUnitsChange(target.strip); break;
    // The document rebuilt its display channels: the strips take the new ones.
    case channelcommands::EFollowUp::Channels: ChangeView(); break;
    case channelcommands::EFollowUp::Sizes: ResizeChannels(); break;
    case channelcommands::EFollowUp::None: break;
    }
    if (PassesOn(event.GetId()))
        event.Skip();
}

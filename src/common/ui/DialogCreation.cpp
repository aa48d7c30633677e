#include "common/ui/DialogCreation.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/choicdlg.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

bool CreateProgramDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style,
                         const std::function<void()>& create_controls)
{
    dialog.SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!dialog.Create(parent, id, caption, pos, size, style, wxT("dialog")))
        return false;
    create_controls();
    if (dialog.GetSizer())
        dialog.GetSizer()->SetSizeHints(&dialog);
    SetOpeningSize(dialog);
    dialog.Centre();
    return true;
}

bool CreateProgramPanel(wxPanel& panel, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style, const std::function<void()>& create_controls)
{
    if (!panel.Create(parent, id, pos, size, style, wxT("panel")))
        return false;
    create_controls();
    if (panel.GetSizer()) {
        panel.GetSizer()->Fit(&panel);
        panel.GetSizer()->SetSizeHints(&panel);
    }
    panel.Centre();
    return true;
}

namespace {

// The height a scrolling page of a book keeps at least.
constexpr int kLeastScrolledPageHeight = 140;

} // namespace

void KeepBooksWhole(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren())
        if (!child->IsTopLevel())
            KeepBooksWhole(*child);
    auto* book = dynamic_cast<wxBookCtrlBase*>(&window);
    if (!book || book->GetPageCount() == 0)
        return;
    // A tab is its text with the theme's padding either side.
    const int tab_padding = book->FromDIP(32);
    int tabs = book->FromDIP(12);
    wxSize pages;
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        tabs += book->GetTextExtent(book->GetPageText(i)).x + tab_padding;
        wxWindow* page = book->GetPage(i);
        if (!page)
            continue;
        wxSize page_least = page->GetSizer() ? page->GetSizer()->GetMinSize() : page->GetEffectiveMinSize();
        // A page that scrolls needs its controls' width, but only some of their height: on a small
        // desktop the rest scrolls.
        if (page->GetSizer() && dynamic_cast<wxScrollHelper*>(page)) {
            page_least.x += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, page);
            page_least.y = std::min(page_least.y, page->FromDIP(kLeastScrolledPageHeight));
        }
        pages.IncTo(page_least);
    }
    wxSize least = book->CalcSizeFromPage(pages);
    least.x = std::max(least.x, tabs);
    book->SetMinSize(least);
    book->InvalidateBestSize();
    // Until the toolkit first places the shown book, its pages keep the size they were made with
    // and are laid out in it: each is laid out in no less than the room its controls need, so
    // none is placed with a negative size when the book first shows.
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        wxWindow* page = book->GetPage(i);
        if (!page)
            continue;
        wxSize size = page->GetSize();
        size.IncTo(pages);
        page->SetSize(size);
        page->Layout();
    }
}

namespace {

// Grows a shown top-level window whose inside has become smaller than its controls' least size:
// a window manager whose borders become known only once the window shows takes them from the
// inside of a window sized before. Never beyond the work area.
void GrowToItsControls(wxSizeEvent& event)
{
    event.Skip();
    auto* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
    wxSizer* sizer = window ? window->GetSizer() : nullptr;
    if (!sizer || window->IsMaximized() || !window->IsShown())
        return;
    const wxSize need = sizer->GetMinSize();
    const wxSize have = window->GetClientSize();
    if (have.x >= need.x && have.y >= need.y)
        return;
    const wxRect area = wxDisplay(window).GetClientArea();
    wxSize size = window->GetSize();
    size.IncBy(std::max(0, need.x - have.x), std::max(0, need.y - have.y));
    size.DecTo(area.GetSize());
    if (size == window->GetSize())
        return;
    wxSize least = window->GetMinSize();
    least.IncTo(size);
    window->SetMinSize(least);
    window->SetSize(size);
}

} // namespace

void SetOpeningSize(wxTopLevelWindow& window, const wxSize& wanted)
{
    const wxWindow* parent = window.GetParent() ? window.GetParent() : &window;
    const wxRect area = wxDisplay(parent).GetClientArea();
    wxSize least = window.GetMinSize();
    least.DecTo(area.GetSize());
    window.SetMinSize(least);

    wxSize size = window.GetSize();
    if (wanted.x > 0)
        size.x = wanted.x;
    if (wanted.y > 0)
        size.y = wanted.y;
    size.IncTo(least);
    size.DecTo(area.GetSize());
    window.SetSize(size);

    const wxPoint at = window.GetPosition();
    const wxPoint inside(std::clamp(at.x, area.x, area.GetRight() + 1 - size.x),
                         std::clamp(at.y, area.y, area.GetBottom() + 1 - size.y));
    if (inside != at)
        window.Move(inside);
    // Bound once a window, however often its opening size is set.
    window.Unbind(wxEVT_SIZE, &GrowToItsControls);
    window.Bind(wxEVT_SIZE, &GrowToItsControls);
}

void GrowToKeepWhole(wxWindow& window)
{
    wxWindow* top = wxGetTopLevelParent(&window);
    if (!top || !top->GetSizer())
        return;
    for (wxWindow* w = &window; w && w != top; w = w->GetParent())
        w->InvalidateBestSize();
    KeepBooksWhole(*top);
    const wxRect area = wxDisplay(top).GetClientArea();
    wxSize least = top->GetSizer()->ComputeFittingWindowSize(top);
    least.DecTo(area.GetSize());
    wxSize min_size = top->GetMinSize();
    min_size.IncTo(least);
    top->SetMinSize(min_size);
    wxSize size = top->GetSize();
    if (size.x >= least.x && size.y >= least.y) {
        top->Layout();
        return;
    }
    size.IncTo(least);
    top->SetSize(size);
    const wxPoint at = top->GetPosition();
    const wxPoint inside(std::clamp(at.x, area.x, std::max(area.x, area.GetRight() + 1 - size.x)),
                         std::clamp(at.y, area.y, std::max(area.y, area.GetBottom() + 1 - size.y)));
    if (inside != at)
        top->Move(inside);
    top->Layout();
}

void CloseOnEscape(wxTopLevelWindow& window)
{
    window.Bind(wxEVT_CHAR_HOOK, [&window](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        // A dialog's close ends it with wxID_CANCEL (modal) or hides it; a frame's destroys it.
        window.Close();
    });
}

void ShowEveryChoice(wxSingleChoiceDialog& dialog, bool centre)
{
    // A list shorter than GTK's vertical scrollbar (some 75 pixels with the default theme) makes
    // GTK complain at every show, even when the scrollbar stays hidden.
    constexpr int kMinListHeight = 100;
    constexpr unsigned kRowsInView = 12;
    // Height of one list row beyond the text: the theme's cell padding and row separator.
    constexpr int kRowPadding = 10;
    for (wxWindow* child : dialog.GetChildren()) {
        auto* list = dynamic_cast<wxListBox*>(child);
        if (!list)
            continue;
        const int rows = static_cast<int>(std::min(list->GetCount(), kRowsInView));
        const int rows_height = rows * (list->GetCharHeight() + list->FromDIP(kRowPadding)) + list->FromDIP(4);
        list->SetMinSize(wxSize(-1, std::max({list->GetBestSize().y, rows_height, list->FromDIP(kMinListHeight)})));
        if (wxSizer* sizer = dialog.GetSizer())
            sizer->SetSizeHints(&dialog);
        if (centre)
            dialog.Centre(wxBOTH);
    }
}

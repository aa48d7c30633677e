// The document's operations that build or touch windows.
#include "app/CPtlDocument.h"

#include <wx/menu.h>
#include <wx/scrolbar.h>

#include "app/DocumentFunctions.h"

// Each call builds a fresh heap menu from the current list of display times, and the caller owns
// it until a window or menu bar takes it over.
wxMenu* CPtlDocument::CreateDisplayTimeMenu()
{
    auto* menu = new wxMenu;
    for (const DisplayTimeMenuItem& item : GetDisplayTimeMenuItems(m_data_module.GetDisplayTimesVector())) {
        if (item.separator)
            menu->AppendSeparator();
        else
            menu->Append(item.id, item.label);
    }
    return menu;
}

void CPtlDocument::SetScrollbarPosition(wxScrollBar* bar)
{
    if (!bar)
        return;
    // The bar is set wholly from the document's display state, so call this again after the rate,
    // start or length changes.
    const ScrollBarSetting s = GetScrollBarSetting(m_display_rate, GetTotalTimeInFile(), m_display_start,
                                                   m_display_length);
    bar->SetScrollbar(s.position, s.thumb, s.range, s.page, true);
}

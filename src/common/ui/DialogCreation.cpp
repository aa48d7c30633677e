#include "common/ui/DialogCreation.h"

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

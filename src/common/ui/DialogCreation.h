// The second step of the two-step creation of the program's dialogs and panels.
#pragma once

#include <functional>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

// Creates `dialog` with the window name "dialog", command events kept from passing to the
// parent, then builds its controls with `create_controls`, sets the size hints from its sizer
// (when it has one) and centres it. False when the toolkit could not create the window.
bool CreateProgramDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style,
                         const std::function<void()>& create_controls);

// Creates `panel` with the window name "panel", builds its controls with `create_controls`, fits
// it to its sizer (when it has one), sets the size hints from it and centres it.
bool CreateProgramPanel(wxPanel& panel, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style, const std::function<void()>& create_controls);

// Makes the Escape key close `window` as it closes every dialog with a Cancel button (a modal
// dialog ends with wxID_CANCEL): for a dialog without such a button, such as the about box.
void CloseOnEscape(wxTopLevelWindow& window);

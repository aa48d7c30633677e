// The second step of the two-step creation of the program's dialogs and panels.
#pragma once

#include <functional>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

class wxSingleChoiceDialog;

// Creates `dialog` with the window name "dialog", command events kept from passing to the
// parent, then builds its controls with `create_controls`, sets the size hints from its sizer
// (when it has one), keeps it within the screen (SetOpeningSize) and centres it. False when the
// toolkit could not create the window.
bool CreateProgramDialog(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style,
                         const std::function<void()>& create_controls);

// Creates `panel` with the window name "panel", builds its controls with `create_controls`, fits
// it to its sizer (when it has one), sets the size hints from it and centres it.
bool CreateProgramPanel(wxPanel& panel, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style, const std::function<void()>& create_controls);

// Gives each notebook (book control) at and below `window` a least size that shows every page's
// controls whole and all its tabs side by side (GTK scrolls tabs that do not fit rather than ask
// for their width), deepest first. A page that scrolls needs what it holds side by side but only
// part of its height, so on a small desktop its rows scroll. Each page is laid out in at least that
// room, so none is placed squeezed when the book is first shown.
void KeepBooksWhole(wxWindow& window);

// Gives the top-level `window` the size it opens at: `wanted` (on each side where it is -1, the
// size the window has) grown to the window's least size and shrunk to the work area of the screen
// it opens on (its parent's screen where it has a parent), and moves it so that it lies whole on
// that screen. A least size larger than that area is shrunk to it, so the whole window can be seen
// and no drag or stored size below the least size takes effect. A window manager whose title bar
// and borders become known only once the window shows (the first window of its kind) takes them
// from the window's inside; the window then grows back to the room its controls need.
void SetOpeningSize(wxTopLevelWindow& window, const wxSize& wanted = wxDefaultSize);

// After `window`'s controls changed (rows shown or hidden): its top-level window grows, within
// the work area of its screen, to the least size that keeps every control whole (its books
// included); a window as large already keeps its size.
void GrowToKeepWhole(wxWindow& window);

// Makes the Escape key close `window` as it closes every dialog with a Cancel button (a modal
// dialog ends with wxID_CANCEL): for a dialog without such a button, such as the about box.
void CloseOnEscape(wxTopLevelWindow& window);

// Gives the list of a single-choice dialog room for every entry (up to a dozen; a longer list
// scrolls) and fits the dialog to it, centred again when `centre`. GTK's best height of a list
// is a few rows whatever it holds, which cuts off the last entries.
void ShowEveryChoice(wxSingleChoiceDialog& dialog, bool centre = true);

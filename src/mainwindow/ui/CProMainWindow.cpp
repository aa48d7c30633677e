#include "mainwindow/ui/CProMainWindow.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CProMainWindow::CProMainWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_mark_button = new wxButton(this, 12218, _("Mark"));
    m_preset_combo = new wxComboBox(this, 12219, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    row->Add(m_mark_button, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    row->Add(m_preset_combo, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxEXPAND);
    column->Add(new wxStaticText(this, wxID_ANY, _("Recording window")), 1, wxALL, 8);
    SetSizer(column);
}

wxBitmap CProMainWindow::GetScreenBitmap()
{
    Count("GetScreenBitmap");
    const wxSize size = GetClientSize();
    wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1));
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(_("Recording window"), 8, 40);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

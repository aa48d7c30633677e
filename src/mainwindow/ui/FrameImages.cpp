// The images of the toolbar buttons and menu items: small drawn pictures, one per resource name.
#include "mainwindow/ui/CMainFrame.h"

#include <map>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>

namespace {

struct ImageLook
{
    // Compared whole and case-sensitively by GetBitmapResource, so the capital in
    // "rc/File_new.xpm" matters.
    const char* name;
    const char* letter;
    unsigned char red, green, blue;
};

const ImageLook IMAGE_LOOKS[] = {
    {"rc/File_new.xpm", "N", 240, 240, 240},   {"rc/file_open.xpm", "O", 230, 190, 80},
    {"rc/file_save.xpm", "S", 70, 110, 200},   {"rc/cut.xpm", "X", 200, 200, 200},
    {"rc/copy.xpm", "C", 200, 200, 200},       {"rc/paste.xpm", "P", 200, 180, 140},
    {"rc/main_window.xpm", "M", 60, 160, 60},  {"rc/a_window.xpm", "A", 60, 120, 180},
    {"rc/scope_window.xpm", "S", 90, 90, 160}, {"rc/xy_window.xpm", "XY", 160, 90, 160},
    {"rc/fft_window.xpm", "F", 200, 120, 40},  {"rc/marks_window.xpm", "|", 220, 60, 60},
    {"rc/journal_window.xpm", "J", 240, 230, 170}, {"rc/stimulator.xpm", "~", 120, 200, 200},
    {"rc/big_mountain.xpm", "/\\", 120, 170, 90}, {"rc/dspl_zoom.xpm", "+", 150, 150, 220},
    {"rc/small_mountain.xpm", "^", 120, 170, 90}, {"rc/dual_cursor.xpm", "||", 230, 230, 120},
    {"rc/single_cursor.xpm", "|", 230, 230, 120}, {"rc/print.xpm", "P", 170, 170, 170},
    {"rc/help.xpm", "?", 90, 140, 230},
};

// Fills the picture with the look's colour, frames it in black and centres the letters on it; the
// look's name plays no part.
wxBitmap DrawImage(const ImageLook& look, int width, int height)
{
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(look.red, look.green, look.blue)));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    // Without the transparent brush the rectangle would paint over the colour that Clear laid
    // down.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, width, height);
    wxFont font(wxFontInfo(7).Family(wxFONTFAMILY_SWISS).Bold());
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLACK);
    const wxString text = wxString::FromUTF8(look.letter);
    const wxSize extent = dc.GetTextExtent(text);
    // Letters 6 pixels wide in a 16-pixel picture start at (16 - 6) / 2 = 5; wider ones start left
    // of the edge and are clipped.
    dc.DrawText(text, (width - extent.x) / 2, (height - extent.y) / 2);
    // The bitmap must leave the device context before it is handed out for use elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

// Draws a new bitmap on each call; an unknown name yields the null bitmap, for which IsOk() is
// false.
wxBitmap CMainFrame::GetBitmapResource(const wxString& name)
{
    for (const ImageLook& look : IMAGE_LOOKS) {
        // The new-file picture is 16 by 15, the others 16 by 16.
        if (name == wxString::FromUTF8(look.name))
            return DrawImage(look, 16, name == wxT("rc/File_new.xpm") ? 15 : 16);
    }
    return wxNullBitmap;
}

wxIcon CMainFrame::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

wxBitmap CMainFrame::GetApplicationImage()
{
    // Kept outside the table, so GetBitmapResource does not find it by name.
    static const ImageLook look{"application", "P", 40, 90, 170};
    return DrawImage(look, 16, 16);
}

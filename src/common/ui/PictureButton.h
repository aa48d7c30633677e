// A button that shows only a small picture (a menu arrow, a magnifying glass) in a size a little
// larger than the picture. GTK's themes pad a button by several pixels on each side: in such a size
// that leaves the picture a few pixels of room, or less than none, and the toolkit then complains
// on the console. This button has no padding, so its picture fills the size it is given and the
// button keeps that size.
#pragma once

#include <wx/bmpbuttn.h>

class CPictureButton : public wxBitmapButton
{
public:
    CPictureButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxSize& size,
                   long style = wxBU_AUTODRAW | wxBU_EXACTFIT)
    {
        Create(parent, id, bitmap, wxDefaultPosition, size, style);
#ifdef __WXGTK3__
        // The toolkit drops the padding of exactly fitting buttons with a label only. The theme
        // would animate the change of a button already styled, through negative room.
        GTKApplyCssStyle("* { padding:0; transition:none }");
        InvalidateBestSize();
#endif
    }
};

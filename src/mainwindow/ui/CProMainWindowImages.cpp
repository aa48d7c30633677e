// The two 32 x 32 pictures of the recording panel's save-to-disk button: a disk (recorded data
// are saved) and the same disk struck through (preview only).
#include "mainwindow/ui/CProMainWindow.h"

#include <wx/bitmap.h>

namespace {

// Turns a resource name into a bitmap without reading a file: each picture is XPM text compiled
// into the program, and the lookup builds a new wxBitmap from the matching table on every call.
// Both tables open with the same header and the same five colours, so the two pictures have equal
// size and swapping one for the other needs no new layout.
static const char* const record_save_xpm[] = {
"32 32 5 1",
". c None",
"b c #202020",
"g c #3C9A3C",
"w c #F4F4F4",
"r c #D01010",
"................................",
"................................",
"................................",
"................................",
"....bbbbbbbbbbbbbbbbbbbbbbbb....",
"....bggggwwwwwwwwwwwwwwggggb....",
"....bggggwwwwwwwwwbbbwwggggb....",
"....bggggwwwwwwwwwbbbwwggggb....",
"....bggggwwwwwwwwwbbbwwggggb....",
"....bggggwwwwwwwwwbbbwwggggb....",
"....bggggwwwwwwwwwbbbwwggggb....",
"....bggggwwwwwwwwwbbbwwggggb....",
"....bggggwwwwwwwwwwwwwwggggb....",
"....bggggggggggggggggggggggb....",
"....bggggggggggggggggggggggb....",
"....bggggggggggggggggggggggb....",
"....bggggggggggggggggggggggb....",
"....bggggggggggggggggggggggb....",
"....bgggbbbbbbbbbbbbbbbbgggb....",
"....bgggbwwwwwwwwwwwwwwbgggb....",
"....bgggbwbbbbbbbbbbbbwbgggb....",
"....bgggbwwwwwwwwwwwwwwbgggb....",
"....bgggbwbbbbbbbbbbbbwbgggb....",
"....bgggbwwwwwwwwwwwwwwbgggb....",
"....bgggbwbbbbbbbbbbbbwbgggb....",
"....bgggbwwwwwwwwwwwwwwbgggb....",
"....bgggbbbbbbbbbbbbbbbbgggb....",
"....bbbbbbbbbbbbbbbbbbbbbbbb....",
"................................",
"................................",
"................................",
"................................"
};

// The header string promises 32 columns, 32 rows, 5 colours and 1 character per pixel. Adding a
// row or a colour therefore means changing that string too, or the rows are misread.
static const char* const record_nosave_xpm[] = {
"32 32 5 1",
". c None",
"b c #202020",
"g c #3C9A3C",
"w c #F4F4F4",
"r c #D01010",
"................................",
"................................",
".rrr........................rrr.",
"..rrr......................rrr..",
"...rrrbbbbbbbbbbbbbbbbbbbbrrr...",
"....rrrggwwwwwwwwwwwwwwggrrr....",
"....brrrgwwwwwwwwwbbbwwgrrrb....",
"....bgrrrwwwwwwwwwbbbwwrrrgb....",
"....bggrrrwwwwwwwwbbbwrrrggb....",
"....bgggrrrwwwwwwwbbbrrrgggb....",
"....bggggrrrwwwwwwbbrrrggggb....",
"....bggggwrrrwwwwwbrrrwggggb....",
"....bggggwwrrrwwwwrrrwwggggb....",
"....bgggggggrrrggrrrgggggggb....",
"....bggggggggrrrrrrggggggggb....",
"....bgggggggggrrrrgggggggggb....",
"....bgggggggggrrrrgggggggggb....",
"....bggggggggrrrrrrggggggggb....",
"....bgggbbbbrrrbbrrrbbbbgggb....",
"....bgggbwwrrrwwwwrrrwwbgggb....",
"....bgggbwrrrbbbbbbrrrwbgggb....",
"....bgggbrrrwwwwwwwwrrrbgggb....",
"....bgggrrrbbbbbbbbbbrrrgggb....",
"....bggrrrwwwwwwwwwwwwrrrggb....",
"....bgrrrwbbbbbbbbbbbbwrrrgb....",
"....brrrbwwwwwwwwwwwwwwbrrrb....",
"....rrrgbbbbbbbbbbbbbbbbgrrr....",
"...rrrbbbbbbbbbbbbbbbbbbbbrrr...",
"..rrr......................rrr..",
".rrr........................rrr.",
"................................",
"................................"
};

} // namespace

// Names are compared whole and with case, so "rc/record_save.xpm" finds nothing.
wxBitmap CProMainWindow::GetBitmapResource(const wxString& name)
{
    if (name == wxT("rc/Record_save.xpm"))
        return wxBitmap(record_save_xpm);
    if (name == wxT("rc/Record_nosave.xpm"))
        return wxBitmap(record_nosave_xpm);
    // An unknown name is not reported; the caller gets an invalid bitmap and has to test it with
    // IsOk() before drawing with it.
    return wxNullBitmap;
}

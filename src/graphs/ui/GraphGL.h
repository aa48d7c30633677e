// What all plot canvases share: one family of GL contexts sharing their objects (display lists and
// font textures made in any of them are usable from every canvas), the text font, and the
// display-list names of the canvases.
//
// The first context is created with the first canvas and kept while any canvas lives; each canvas
// draws with a context of its own sharing the first one's objects, gone with the canvas. When the
// last canvas goes, the first context goes with it and everything made in the family (the font's
// glyphs, the lists) is forgotten, to be made again by the next canvas that paints.
#pragma once

#include <wx/string.h>

class wxGLCanvas;
class wxGLContext;
class tvxGLFont;

namespace graphgl {

// Makes the canvas's own context current on it (creating the first context with the first canvas
// and the canvas's own with its first call); false when the canvas has no window to draw into yet.
bool MakeCurrent(wxGLCanvas& canvas);

// Every canvas registers itself while it lives.
void CanvasCreated();
void CanvasDestroyed(const wxGLCanvas& canvas);

// The font of the canvases: the one handed over with SetFont (the application's), otherwise one
// kept here. Null gives back the one kept here. The font must outlive every canvas.
tvxGLFont& Font();
void SetFont(tvxGLFont* font);

// The font file and size the canvases load when the font is not valid at their first paint.
wxString FontFile();
unsigned int FontSize();
void SetFontFile(const wxString& path, unsigned int size);

// A new display-list name in the shared context (which must be current); 0 when none could be
// had. Names released earlier are deleted first.
unsigned int NewList();
// Gives a list name back; it is deleted the next time the context is current for a new list.
void ReleaseList(unsigned int list);

// Number of canvases alive and whether the context exists (for tests).
int CanvasCount();
bool HasContext();

} // namespace graphgl

// Stand-in of the canvases' text font: holds no glyphs and reports itself invalid, so nothing
// draws text with it. The canvas issue replaces this file with the real font.
#pragma once

class CGLFontStandIn
{
public:
    bool IsOk() const { return false; }
};

// The parts of the canvas text font that need no GL: texture sizes, the glyph texel buffer, the
// font file's resolution and where mark labels go.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include <wx/string.h>

class CMark;

namespace glyphs {

// The smallest power of two that is >= a (1 for a <= 1).
int next_p2(int a);

// A glyph texture: `width` x `height` texels of two bytes (luminance, alpha).
struct TexelBuffer
{
    int width = 1;
    int height = 1;
    std::vector<std::uint8_t> bytes;
};

// Builds the texture of a `width` x `rows` coverage bitmap whose rows start `pitch` bytes apart
// (a negative pitch means the rows are stored bottom up): both bytes of texel (i, j) hold the
// coverage at column i of row j inside the bitmap, and 0 outside it. Sizes are raised to powers of
// two; an empty bitmap gives a 1 x 1 texture of 0.
TexelBuffer BuildTexels(const std::uint8_t* coverage, int width, int rows, int pitch);

// Where the font file is looked for. `path` is used as given when it names an existing file.
// Otherwise its file name is looked for in `data_dir` (the program's data folder); the default
// font name "times.ttf", which Debian does not ship, then falls back to `fallback` (the system's
// serif font). Returns the path found, or an empty text.
wxString ResolveFontFile(const wxString& path, const wxString& data_dir, const wxString& fallback);

// The font asked for by the canvases, and the serif font that stands in for it.
extern const char* const kDefaultFontName;
extern const char* const kFallbackFontPath;

// One label to print: its pen start in pixels from the bottom-left corner, and its text.
struct LabelPlace
{
    float x = 0.0f;
    float y = 0.0f;
    wxString text;
};

// The labels of the marks on channel `channel_id` for a canvas of `width` x `height` pixels
// showing `num_points` display points: x = display index x width / points; the label's y position
// counts from the top (0) to the bottom (1), 1 or more is taken as 0.5, a negative one has no
// label; the baseline stands `char_height` above that point. Hidden marks and marks without text
// give no label. Marks whose labels fall on the same pixel give one label, the first one's.
std::vector<LabelPlace> MarkLabelPlaces(const std::list<CMark>& marks, int channel_id, float width,
                                        float height, float num_points, float char_height);

// The texts of the second print operation: at most `count` of them (and no more than there are),
// x in graph coordinates -1..1 mapped to pixels, y a fraction of the height from the bottom.
std::vector<LabelPlace> GraphLabelPlaces(const float* x, const float* y, const std::vector<wxString>& texts,
                                         int count, float height, float width, float char_height);

// The glyph codes of `text`: each character of the Latin-1 range (codes 0..255, so labels such
// as "10 µV", "37 °C" or "Ä" draw whole) as its code; any other character draws nothing.
std::vector<std::uint8_t> PrintableBytes(const wxString& text);

} // namespace glyphs

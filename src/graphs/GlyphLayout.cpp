/*
 * Turns font and mark data into plain values that a text renderer can use without calling GL
 * itself. A coverage bitmap becomes a zero-padded two-byte texel buffer, a font request becomes a
 * file path or an empty string, and marks or graph texts become pen positions with their text. The
 * functions share no state and can be called in any order. Input that can't be used gives an empty
 * or blank result instead of an error.
 */
#include "graphs/GlyphLayout.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <wx/filename.h>

#include "model/CMark.h"

namespace glyphs {

const char* const kDefaultFontName = "times.ttf";
const char* const kFallbackFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

int next_p2(int a)
{
    int p = 1;
    // The bound at 2^30 stops the doubling before p would overflow int. For a = 5, p goes 1, 2, 4,
    // 8.
    while (p < a && p < (1 << 30))
        p <<= 1;
    return p;
}

TexelBuffer BuildTexels(const std::uint8_t* coverage, int width, int rows, int pitch)
{
    TexelBuffer out;
    width = std::max(width, 0);
    rows = std::max(rows, 0);
    out.width = next_p2(width);
    out.height = next_p2(rows);
    // Zero filling comes first, so the padding to the right of and above the bitmap's rows stays
    // blank, and a null bitmap still yields a buffer of the right size.
    out.bytes.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 2, 0);
    if (!coverage)
        return out;
    for (int j = 0; j < rows; ++j) {
        // With a negative pitch, coverage still points at the lowest address, so row 0 lies last
        // in memory: 3 rows at pitch -4 put row 0 at offset 8.
        const std::uint8_t* row = pitch >= 0 ? coverage + static_cast<std::ptrdiff_t>(j) * pitch
                                             : coverage + static_cast<std::ptrdiff_t>(rows - 1 - j) * -pitch;
        for (int i = 0; i < width; ++i) {
            // The stride is the padded width, not the bitmap's. A bitmap 5 wide is stored 8 wide,
            // so texel (2, 1) starts at byte 2 * (2 + 8) = 20.
            const size_t at = 2 * (static_cast<size_t>(i) + static_cast<size_t>(out.width) * static_cast<size_t>(j));
            out.bytes[at] = row[i];
            out.bytes[at + 1] = row[i];
        }
    }
    return out;
}

wxString ResolveFontFile(const wxString& path, const wxString& data_dir, const wxString& fallback)
{
    if (!path.empty() && wxFileName::FileExists(path))
        return path;
    const wxString name = wxFileName(path).GetFullName();
    if (name.empty())
        return wxString();
    if (!data_dir.empty()) {
        const wxFileName in_data(data_dir, name);
        if (in_data.FileExists())
            return in_data.GetFullPath();
    }
    if (name == wxString::FromUTF8(kDefaultFontName) && !fallback.empty() && wxFileName::FileExists(fallback))
        return fallback;
    return wxString();
}

std::vector<LabelPlace> MarkLabelPlaces(const std::list<CMark>& marks, int channel_id, float width,
                                        float height, float num_points, float char_height)
{
    std::vector<LabelPlace> places;
    if (!(num_points > 0.0f))
        return places;
    // Labels that would land on the same pixel are printed once, the first mark's text standing
    // for the rest: many marks on one point show one readable label, not a smudge of overprints.
    std::set<std::pair<long, long>> taken;
    for (const CMark& mark : marks) {
        if (mark.GetCh() != channel_id)
            continue;
        double y_pos = mark.GetChYPos();
        // The negated test also drops a NaN position, which a plain y_pos < 0 would let through.
        if (!(y_pos >= 0.0))
            continue;
        if (y_pos >= 1.0)
            y_pos = 0.5;
        LabelPlace place;
        if (mark.GetMarkText(place.text) <= 0 || place.text.empty())
            continue;
        place.x = static_cast<float>(mark.GetDisplayIndex()) * width / num_points;
        place.y = char_height + height * static_cast<float>(1.0 - y_pos);
        // The pixel is claimed after the text check, so a mark without text can't suppress a later
        // label at the same place.
        if (!taken.emplace(std::lround(place.x), std::lround(place.y)).second)
            continue;
        places.push_back(std::move(place));
    }
    return places;
}

std::vector<LabelPlace> GraphLabelPlaces(const float* x, const float* y, const std::vector<wxString>& texts,
                                         int count, float height, float width, float char_height)
{
    std::vector<LabelPlace> places;
    // A negative count passes through here and simply leaves the loop below without a pass.
    count = std::min(count, static_cast<int>(texts.size()));
    if (!x || !y)
        return places;
    for (int i = 0; i < count; ++i)
        places.push_back({width * (1.0f + x[i]) / 2.0f, y[i] * height + char_height, texts[static_cast<size_t>(i)]});
    return places;
}

std::vector<std::uint8_t> PrintableBytes(const wxString& text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.length());
    for (const wxUniChar ch : text) {
        const auto code = static_cast<std::uint32_t>(ch.GetValue());
        if (code < 256)
            bytes.push_back(static_cast<std::uint8_t>(code));
    }
    return bytes;
}

} // namespace glyphs

/*
 * Turns a font file into one OpenGL texture and one display list per character code, then prints
 * strings by calling those lists. init builds everything through make_dlist and must succeed
 * before a print shows anything; the print methods return early while IsValid is false. Each print
 * runs between BeginPrint and EndPrint, which switch to pixel coordinates and put the caller's
 * matrices back. The lists and textures belong to the GL context that was current in init, so
 * clean needs that context, while Discard only drops the names.
 */
#include "graphs/ui/tvxGLFont.h"

#include FT_GLYPH_H

#include <wx/app.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "graphs/GlyphLayout.h"
#include "model/CDisplayChannel.h"
#include "model/CMark.h"

namespace {

constexpr int kGlyphCount = 256; // the Latin-1 range: one texture and display list per code

} // namespace

tvxGLFont::tvxGLFont() = default;

tvxGLFont::tvxGLFont(wxString& path, unsigned int size)
{
    init(path, size);
}

// Makes GL calls unless clean or Discard has already emptied the font; when the context dies
// first, Discard has to run before this.
tvxGLFont::~tvxGLFont()
{
    clean();
}

int tvxGLFont::next_p2(int a)
{
    return glyphs::next_p2(a);
}

void tvxGLFont::clean()
{
    if (m_textures) {
        if (m_list_base != 0)
            glDeleteLists(m_list_base, kGlyphCount);
        glDeleteTextures(kGlyphCount, m_textures);
        delete[] m_textures;
        m_textures = nullptr;
    } else if (m_list_base != 0) {
        glDeleteLists(m_list_base, kGlyphCount);
    }
    // With both members reset, IsValid turns false and a second clean does nothing.
    m_list_base = 0;
}

void tvxGLFont::Discard()
{
    delete[] m_textures;
    m_textures = nullptr;
    m_list_base = 0;
}

bool tvxGLFont::init(wxString path, unsigned int size)
{
    // A reload frees the old lists and textures first, since their names are overwritten below.
    clean();
    m_char_height = static_cast<float>(size);

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        wxLogMessage(wxT("FT_Init_FreeType failed"));
        return false;
    }

    wxString data_dir;
    if (wxTheApp)
        data_dir = wxStandardPaths::Get().GetDataDir();
    wxString file = glyphs::ResolveFontFile(path, data_dir, wxString::FromUTF8(glyphs::kFallbackFontPath));
    if (file.empty()) {
        // The path as given is still tried, so the error below names what the caller asked for.
        file = path;
        wxLogMessage(wxT("Fontfile : %s not found"), path);
    }

    FT_Face face = nullptr;
    const wxScopedCharBuffer name = file.mb_str(wxConvLibc);
    // The name buffer is null when the path cannot be converted to the locale's encoding.
    if (!name.data() || FT_New_Face(library, name.data(), 0, &face) != 0) {
        wxLogMessage(wxT("Error Loading Fontfile : %s"), file);
        FT_Done_FreeType(library);
        return false;
    }

    // FreeType takes sizes in 1/64 units: size 12 becomes 768.
    const FT_F26Dot6 char_size = static_cast<FT_F26Dot6>(size) * 64;
    bool result = FT_Set_Char_Size(face, char_size, char_size, 96, 96) == 0;
    if (result) {
        m_list_base = glGenLists(kGlyphCount);
        if (m_list_base != 0) {
            m_textures = new GLuint[kGlyphCount];
            glGenTextures(kGlyphCount, m_textures);
            for (int c = 0; c < kGlyphCount; ++c) {
                result = make_dlist(face, static_cast<char>(c), m_list_base, m_textures);
                if (!result)
                    break;
            }
        }
    }
    // The face belongs to the library, so it goes first. Neither is needed for printing: the
    // pixels are in the textures and the metrics are in the lists.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return result;
}

bool tvxGLFont::make_dlist(FT_Face face, char c, GLuint list_base, GLuint* textures)
{
    // Undoes the sign of a plain char: code 233 can arrive as -23 and would otherwise index before
    // the arrays.
    const auto code = static_cast<unsigned char>(c);
    if (code >= kGlyphCount || !textures)
        return false;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT) != 0)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0)
        return false;
    // The last argument makes FreeType destroy the outline glyph on success and put the bitmap
    // glyph in its place; on failure the original is still ours to release.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    const auto* bitmap_glyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bitmap = bitmap_glyph->bitmap;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    // Only 8-bit coverage is used; a glyph in any other pixel mode gets an empty texture.
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer;
    const glyphs::TexelBuffer texels =
        glyphs::BuildTexels(gray ? bitmap.buffer : nullptr, gray ? width : 0, gray ? rows : 0, bitmap.pitch);

    glBindTexture(GL_TEXTURE_2D, textures[code]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Each texel has two bytes, so a row one texel wide is 2 bytes long; the default alignment of
    // 4 would make GL expect padding after it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texels.width, texels.height, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                 texels.bytes.data());

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(rows);
    // The share of the texture that the glyph fills: 10 pixels in a texture 16 wide give 0.625,
    // which keeps the unused texels out of the quad.
    const float tx = w / static_cast<float>(texels.width);
    const float ty = h / static_cast<float>(texels.height);
    glNewList(list_base + code, GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, textures[code]);
    glPushMatrix();
    glTranslatef(static_cast<float>(bitmap_glyph->left), 0.0f, 0.0f);
    // Puts the bitmap's lower edge relative to the baseline: top 9 with 12 rows gives -3, a
    // descender of three pixels.
    glTranslatef(0.0f, static_cast<float>(bitmap_glyph->top - rows), 0.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, h);
    glTexCoord2f(0.0f, ty);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(tx, ty);
    glVertex2f(w, 0.0f);
    glTexCoord2f(tx, 0.0f);
    glVertex2f(w, h);
    glEnd();
    glPopMatrix();
    // Outside the push and pop on purpose: the shift stays in the matrix, so the next list starts
    // at the next pen position. The advance is in 1/64 pixels, so 640 moves by 10.
    glTranslatef(static_cast<float>(face->glyph->advance.x >> 6), 0.0f, 0.0f);
    glEndList();

    FT_Done_Glyph(glyph);
    return true;
}

void tvxGLFont::pushScreenCoordinateMatrix()
{
    // Saves the matrix mode, so the caller gets its own mode back although the projection stack
    // was used here.
    glPushAttrib(GL_TRANSFORM_BIT);
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The orthographic projection of gluOrtho2D(x, w, y, h).
    glOrtho(viewport[0], viewport[2], viewport[1], viewport[3], -1.0, 1.0);
    glPopAttrib();
}

void tvxGLFont::pop_projection_matrix()
{
    glPushAttrib(GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void tvxGLFont::BeginPrint()
{
    pushScreenCoordinateMatrix();
    // Saved after the projection push, so EndPrint undoes the two in reverse order. The list base,
    // colour, enable flags and matrix mode come back with one pop.
    glPushAttrib(GL_LIST_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glListBase(m_list_base);
}

void tvxGLFont::EndPrint()
{
    glPopAttrib();
    glListBase(0);
    pop_projection_matrix();
}

void tvxGLFont::DrawText(const wxString& text)
{
    // Each byte is added to the list base, so "A" (65) calls list m_list_base + 65. The lists move
    // the modelview matrix, so callers wrap this in a push and pop.
    const std::vector<std::uint8_t> bytes = glyphs::PrintableBytes(text);
    if (!bytes.empty())
        glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.data());
}

void tvxGLFont::printline(float x, float y, wxString& text)
{
    if (!IsValid())
        return;
    BeginPrint();
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    DrawText(text);
    glPopMatrix();
    EndPrint();
}

template <typename Places>
void tvxGLFont::PrintPlaces(const Places& places)
{
    BeginPrint();
    GLfloat modelview[16];
    // Read once, before the loop replaces the matrix.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (const glyphs::LabelPlace& place : places) {
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(place.x, place.y, 0.0f);
        // The place goes in first and the caller's matrix after it, so a scale or rotation by the
        // caller acts around the label's own start and does not move that start.
        glMultMatrixf(modelview);
        DrawText(place.text);
        glPopMatrix();
    }
    EndPrint();
}

void tvxGLFont::print(CDisplayChannel* channel, float width, float height, float num_points)
{
    if (!IsValid() || !channel || !channel->IsValid() || !CDisplayChannel::p_mark_vector)
        return;
    PrintPlaces(glyphs::MarkLabelPlaces(*CDisplayChannel::p_mark_vector, channel->GetMappedIndex(), width, height,
                                        num_points, m_char_height));
}

// Height comes before width here, the reverse of the channel overload.
void tvxGLFont::print(float* x, float* y, std::vector<wxString>& texts, int count, float height, float width)
{
    if (!IsValid())
        return;
    PrintPlaces(glyphs::GraphLabelPlaces(x, y, texts, count, height, width, m_char_height));
}

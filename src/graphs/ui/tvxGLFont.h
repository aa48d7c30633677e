// Text inside the OpenGL canvases: 128 glyph textures and display lists (character codes 0 to
// 127) made from a TrueType file with FreeType. Printing a text calls one list per character; the
// caller sets the colour first.
#pragma once

#include <vector>

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <wx/string.h>

class CDisplayChannel;

class tvxGLFont
{
public:
    tvxGLFont();
    tvxGLFont(wxString& path, unsigned int size);
    ~tvxGLFont();
    tvxGLFont(const tvxGLFont&) = delete;
    tvxGLFont& operator=(const tvxGLFont&) = delete;

    // Loads the font file at `size` pixels in the GL context that is current. The file is looked
    // for as given, then in the program's data folder; the default "times.ttf" stands for the
    // system's serif font. False when FreeType or the file fails, or a glyph could not be built.
    bool init(wxString path, unsigned int size);
    // Deletes the lists and textures (the context they were made in must be current).
    void clean();
    // Forgets lists and textures without GL calls: the context they lived in is gone.
    void Discard();
    // Builds texture and list `list_base` + c of character c.
    static bool make_dlist(FT_Face face, char c, GLuint list_base, GLuint* textures);
    static int next_p2(int a);

    // Switches to a projection in pixels from the bottom-left corner of the viewport, and back.
    void pushScreenCoordinateMatrix();
    void pop_projection_matrix();

    // One text with its pen start at pixel (x, y).
    void printline(float x, float y, wxString& text);
    // The labels of the marks of `channel` on a canvas of `width` x `height` pixels showing
    // `num_points` display points.
    void print(CDisplayChannel* channel, float width, float height, float num_points);
    // `count` texts (no more than there are) at x in graph coordinates and y as a fraction of the
    // height from the bottom.
    void print(float* x, float* y, std::vector<wxString>& texts, int count, float height, float width);

    bool IsValid() const { return m_list_base != 0; }
    float GetCharHeight() const { return m_char_height; }

private:
    void BeginPrint();
    void EndPrint();
    void DrawText(const wxString& text);
    template <typename Places>
    void PrintPlaces(const Places& places);

    float m_char_height = 0.0f;
    GLuint* m_textures = nullptr;
    GLuint m_list_base = 0;
};

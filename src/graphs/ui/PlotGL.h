// Small GL drawing steps shared by the plot canvases: colours from wxColour, full-height and
// full-width lines, the background quad and the division grid, and a line strip that leaves out
// points that are not finite (the strip breaks there instead of handing GL a NaN).
#pragma once

#include <cmath>

#include <GL/gl.h>

#include <wx/colour.h>

#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

namespace plotgl {

// The display settings all display channels share; the defaults while none are set.
inline const CDisplaySettings& DisplaySettings()
{
    static const CDisplaySettings defaults;
    return CDisplayChannel::p_display_settings ? *CDisplayChannel::p_display_settings : defaults;
}

inline void Colour(const wxColour& c)
{
    glColor3ub(c.Red(), c.Green(), c.Blue());
}

inline void LineWidth(int width)
{
    glLineWidth(static_cast<GLfloat>(width > 0 ? width : 1));
}

inline void Background(const wxColour& c)
{
    Colour(c);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}

// Vertical line over the full height at graph x (inside glBegin(GL_LINES)).
inline void VerticalAt(float x)
{
    glVertex2f(x, -1.0f);
    glVertex2f(x, 1.0f);
}

// Horizontal line across the canvas at graph y (inside glBegin(GL_LINES)).
inline void HorizontalAt(float y)
{
    glVertex2f(-1.0f, y);
    glVertex2f(1.0f, y);
}

// Lines at y = -1 + 2j / ydiv and x = -1 + 2j / xdiv for j = 0 .. div - 1 (none at the top and
// right edges); a division count below 1 draws none along that axis.
inline void DivisionGrid(int xdiv, int ydiv)
{
    glBegin(GL_LINES);
    for (int j = 0; j < ydiv; ++j)
        HorizontalAt(-1.0f + static_cast<float>(j) * 2.0f / static_cast<float>(ydiv));
    for (int j = 0; j < xdiv; ++j)
        VerticalAt(-1.0f + static_cast<float>(j) * 2.0f / static_cast<float>(xdiv));
    glEnd();
}

// A connected line of `mode` (GL_LINE_STRIP by default) over the points added; a point whose x or
// y is not finite ends the current run and the next finite point starts a new one.
class Strip
{
public:
    explicit Strip(GLenum mode = GL_LINE_STRIP) : m_mode(mode) {}
    ~Strip() { End(); }
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;

    void Add(float x, float y)
    {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            End();
            return;
        }
        if (!m_open) {
            glBegin(m_mode);
            m_open = true;
        }
        glVertex2f(x, y);
    }
    void End()
    {
        if (m_open) {
            glEnd();
            m_open = false;
        }
    }

private:
    GLenum m_mode;
    bool m_open = false;
};

} // namespace plotgl

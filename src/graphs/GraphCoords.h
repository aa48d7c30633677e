// The mapping between pointer pixels and the graph coordinates of the canvases (-1..1 on both
// axes, y up), from the canvas's half sizes (client size halved as integers).
#pragma once

#include <cmath>

struct CGraphCoords
{
    float m_half_width = 0.0f;
    float m_half_height = 0.0f;

    static CGraphCoords FromClientSize(int width, int height)
    {
        return {static_cast<float>(width / 2), static_cast<float>(height / 2)};
    }
    // Pixel column px to graph x; -1 on a canvas without width.
    float ToGraphX(float px) const { return m_half_width > 0.0f ? px / m_half_width - 1.0f : -1.0f; }
    // Pixel row py (0 at the top) to graph y; 1 on a canvas without height.
    float ToGraphY(float py) const { return m_half_height > 0.0f ? 1.0f - py / m_half_height : 1.0f; }
    // Graph x back to its pixel column.
    float ToPixelX(float x) const { return m_half_width * (x + 1.0f); }
    // Graph y back to its pixel row.
    float ToPixelY(float y) const { return m_half_height * (1.0f - y); }
    // The one index mapping of every canvas (traces, cursors, marks, block separators, keyboard
    // steps): display index i of n points lies at x = -1 + 2i / (n - 1). With fewer than two
    // points nothing can be placed and the result is -1. A fractional i places positions between
    // points (the live trace is drawn at i + 1).
    static double IndexToX(double i, long n) { return n > 1 ? -1.0 + 2.0 * i / static_cast<double>(n - 1) : -1.0; }
    // The nearest display index to graph x, clamped to 0 .. n - 1; 0 with fewer than two points.
    static long XToIndex(double x, long n)
    {
        if (n < 2 || !(x == x))
            return 0;
        const double i = std::floor((x + 1.0) * 0.5 * static_cast<double>(n - 1) + 0.5);
        return i <= 0.0 ? 0 : (i >= static_cast<double>(n - 1) ? n - 1 : static_cast<long>(i));
    }
    static float IndexToGraphX(long i, long n) { return static_cast<float>(IndexToX(static_cast<double>(i), n)); }
    // A value scaled to 0..1 to graph y.
    static float ScaledToGraphY(float v) { return -1.0f + 2.0f * v; }
    // An axis tick fraction to the graph coordinate along that axis.
    static float FractionToGraph(double f) { return static_cast<float>(-1.0 + 2.0 * f); }
};

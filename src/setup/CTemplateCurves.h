// The template of a template-match channel and its two threshold curves: the template cut from the
// source channel's display data, and the upper and lower curve kept as their distance from it,
// point by point, in the source channel's units. The record holds n and 3n extra parameters: the
// template, the upper curve and the lower curve.
#pragma once

#include <functional>
#include <vector>

class CCompChannelSettings;

class CTemplateCurves
{
public:
    // n from PARAMETERS[2] (0 when below 0 or no number), lowered to a third of the extra
    // parameters; the template and both curves from the extra parameters.
    void Load(const CCompChannelSettings& record);
    // PARAMETERS[2] = n and the 3n extra parameters. In fixed mode the curves are the template ±
    // `tolerance`, whatever was shaped before.
    void Store(CCompChannelSettings& record, bool fixed, double tolerance) const;

    int Size() const { return static_cast<int>(m_template.size()); }
    // A new template of the points between cursor positions `first` and `second` (truncated, in
    // either order, limited to 0..`points`; equal positions give none), each read by `value_at`;
    // both curves on it.
    void Cut(float first, float second, int points, const std::function<double(int)>& value_at);
    // Both curves at ± `tolerance` from the template.
    void SetFixed(double tolerance);
    // Moves every point of `offsets` by `dy`.
    static void BlockMove(std::vector<float>& offsets, float dy);
    // Moves `offsets` around point `x` by dy × exp(−(j − x)² / (2 width²)).
    static void FreehandMove(std::vector<float>& offsets, int x, float dy, int width);

    // The vertical scale the curves are drawn on: the source channel's display scale when it has
    // a span, else the curves' own extent widened to a non-zero span.
    struct Scale
    {
        double minimum = 0.0;
        double maximum = 1.0;
    };
    Scale DrawingScale(double y_max, double y_min) const;
    // The three curves on `scale`, 0 at its bottom and 1 at its top.
    void Drawn(const Scale& scale, std::vector<float>& curve, std::vector<float>& upper,
               std::vector<float>& lower) const;

    std::vector<float> m_template;
    std::vector<float> m_high_offset;
    std::vector<float> m_low_offset;
};

// The frequency band of a power channel: two edges snapped to the chosen resolution, kept in
// order and at least one resolution step apart, and the band as a curve of 0.1 Hz points that is
// 1 inside the band and 0 outside.
#pragma once

#include <vector>

#include <wx/string.h>

class CCompChannelSettings;

class CPowerBand
{
public:
    // Points per hertz of the band curve and of the cursor positions.
    static constexpr double POINTS_PER_HZ = 10.0;
    static constexpr int RESOLUTIONS = 4;

    // The resolution list's entries and the window text of resolution `index` (empty outside
    // 0..3).
    static wxString ResolutionText(int index);
    static wxString WindowText(int index);

    // Edges, resolution and Nyquist frequency from the record (upper edge PARAMETERS[1], lower
    // PARAMETERS[2], resolution PARAMETERS[4], rate PARAMETERS[0]). Values that are not finite
    // read as 0; an index outside the list keeps the stored value for OK.
    void Load(const CCompChannelSettings& record);
    // The edges and the resolution into the record; nothing else is written. A resolution outside
    // the list is left as stored.
    void Store(CCompChannelSettings& record) const;

    // f of the resolution: 0.1, 1, 10, 100 for indexes 0..3, 10 for any other.
    double SnapFactor() const;
    // The step of the edges, 1 / f.
    double Step() const { return 1.0 / SnapFactor(); }
    // Snaps both edges down to the resolution, orders them and widens the band to one step.
    void Snap();
    // True when the rate gives a curve to draw (the rule of the filter preview).
    bool HasCurve() const;
    // Points of the curve, 10 per hertz up to the Nyquist frequency (0 without a curve).
    int CurvePoints() const;
    // The curve, CurvePoints() values: 1 from the lower edge's point up to the upper edge's.
    void FillCurve(std::vector<float>& curve) const;
    // Cursor positions (point indexes) of the edges.
    int LowerPoint() const;
    int UpperPoint() const;
    // Edges from cursor positions in points; Snap orders and widens them.
    void SetFromCursors(float first, float second);

    double m_low = 0.0;
    double m_high = 0.0;
    double m_nyquist = 0.0;
    int m_resolution = 0;
    // The record's resolution value when it named no list entry.
    double m_stored_resolution = 0.0;
};

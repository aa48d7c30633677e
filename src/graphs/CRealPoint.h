// A plain point of two doubles: the points of the general graph's point sets (fractions 0..1 of
// the plot, 0 at the left or bottom) and the corners of its polygon cursor (graph coordinates
// -1..1).
#pragma once

class CRealPoint
{
public:
    CRealPoint() = default;
    CRealPoint(double px, double py) : x(px), y(py) {}

    double x = 0.0;
    double y = 0.0;
};

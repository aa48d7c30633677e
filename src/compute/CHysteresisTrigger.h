// The two-threshold trigger with hysteresis of the per-sample calculators.
//
// State 0 at start, 1 after a value below the lower threshold, 2 after a value above the upper
// one. A change from 1 to 2 is an upward crossing. The thresholds are not reordered: with the
// upper one below the lower one the trigger loses its hysteresis but still always settles.
#pragma once

class CHysteresisTrigger
{
public:
    // Feeds one trigger value; true when it completes an upward crossing.
    bool Step(double v, double upper, double lower)
    {
        bool crossing = false;
        if (m_state == 1 && v > upper) {
            m_state = 2;
            crossing = true;
        }
        if (v < lower)
            m_state = 1;
        if (v > upper)
            m_state = 2;
        return crossing;
    }

    int State() const { return m_state; }
    void Reset() { m_state = 0; }

private:
    int m_state = 0;
};

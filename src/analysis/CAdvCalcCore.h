// The between-cursor measurements of one channel's displayed samples: lung volumes and flows
// (spirometry), the times and intervals of one ECG beat, the values of one pressure cycle and the
// parameters of one response peak. Window-free: the caller hands in the samples, the cursors,
// the rate, the number of decimals and the clock text of a sample; the results are one text per
// column ("-" where a value could not be found) and success or failure. In the pressure cycle's
// columns a value made by a stretch where the pressure stood still above or below the pulses (a
// flush, a saturated or zeroed transducer) is marked " (plateau)", and the cycle such a stretch
// cuts into has no values.
#pragma once

#include <functional>
#include <deque>
#include <vector>

#include <wx/string.h>

class CAdvCalcCore
{
public:
    enum EMode { SPIROMETRY = 0, ECG = 1, BLOOD_PRESSURE = 2, PEAK = 3, MODE_COUNT = 4 };

    // The column labels of `mode` (untranslated) and their count; an unknown mode has none.
    static const char* const* Labels(int mode);
    static int ColumnCount(int mode);

    // Sample i of the display buffer (0 outside it) and the buffer's size.
    std::function<double(long)> value;
    long n = 0;
    // Samples per second of the display buffer.
    float rate = 0.0f;
    // The cursors in display indices, in either order; clamped into [0, n] before each run.
    long c1 = 0;
    long c2 = 0;
    // Decimals of every number shown.
    int decimals = 3;
    // The clock text of sample i.
    std::function<wxString(long)> time;
    // The peak set-up: 0 positive, 1 negative; seconds averaged for the baseline; the upper,
    // pulse-width and lower levels in percent of the amplitude.
    int peak_type = 0;
    double zero_seconds = 0.0;
    int upper_level = 75;
    int width_level = 50;
    int lower_level = 25;

    // Runs `mode`; true when it found its landmarks. On failure texts() and values() hold what
    // they held before.
    bool Calculate(int mode);

    const std::vector<wxString>& texts() const { return m_texts; }
    const std::vector<double>& values() const { return m_values; }

private:
    bool Spirometry(long a, long b);
    bool Ecg(long a, long b);
    bool BloodPressure(long a, long b);
    void Peak(long a, long b);

    void SetNumber(int column, double v);
    void SetTime(int column, long index);
    // Sample i, 0 outside the buffer (the accessor is never asked for such an index).
    double V(long i) const;
    std::deque<float> CopyBuffer() const;

    std::vector<wxString> m_texts;
    std::vector<double> m_values;
};

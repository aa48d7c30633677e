// The waveform preview of a stimulator protocol, without any window. A record that CheckProtocol
// has gone over and its time step go in; out come either a sampled series (one value per time
// step, 0..1 from the bottom of the graph to its top) or the corner points of a polyline (x and
// y in 0..1), the value bounds, the three label texts and the status text.
//
// The sampled series never holds more than kMaxSamples values: a protocol longer than that is
// cut, its delay left out and the status text says so.
#pragma once

#include <deque>
#include <vector>

#include <wx/string.h>

#include "graphs/CRealPoint.h"
#include "model/CDacChannelSettings.h"

class CStimPreviewBuilder
{
public:
    static constexpr int kMaxSamples = 10000;
    // S1 pulses drawn at most (the rest of a longer S1 train is left out).
    static constexpr int kMaxS1Pulses = 125;

    enum Form
    {
        NONE,    // nothing to draw: the graph, labels and status stay as they were
        SAMPLES, // m_samples
        POINTS   // m_points
    };

    // Builds the preview of `record` at `time_step` seconds per sample. A Triangle protocol sets
    // the record's inter-train time to 0, as the generator runs it without a pause.
    void Build(CDacChannelSettings& record, double time_step);

    Form m_form = NONE;
    std::deque<float> m_samples;
    std::vector<CRealPoint> m_points;
    double m_ymax = 5.0;
    double m_ymin = -5.0;
    // The height of the graph in volts: a value v is drawn at (v - m_ymin) / m_range.
    double m_range = 10.0;
    // "%.3f" of the top, the middle and the bottom of the scale.
    wxString m_top_label;
    wxString m_middle_label;
    wxString m_bottom_label;
    // Set by the sampled form only; the polylines keep the status the page shows.
    bool m_has_status = false;
    wxString m_status;

private:
    void BuildSamples(CDacChannelSettings& record, double step);
    void BuildTimeVoltage(const CDacChannelSettings& record, double step);
    void BuildVoltagePerStep(const CDacChannelSettings& record);
    void BuildS1S2S3(const CDacChannelSettings& record);
    void SetLabels();
};

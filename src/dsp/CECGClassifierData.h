// One detected heart beat (from one R wave to the next) as the ECG analysis sorts it: the values
// by which beats are accepted or rejected and the beat's place in the recording.
#pragma once

class CECGClassifierData
{
public:
    // Start values of a record that collects the smallest value of each measure.
    void SetMaxValues()
    {
        m_r_amplitude = 1.0e9;
        m_minimum = 1.0e9;
        m_rr_interval = 1.0e8;
        m_activity = 1.0e8;
        m_noise = 1.0e8;
    }
    // Start values of a record that collects the largest value of each measure.
    void SetMinValues()
    {
        m_r_amplitude = -1.0e9;
        m_activity = -1.0e9;
        m_minimum = -1.0e9;
        m_rr_interval = 0.0;
        m_noise = 0.0;
    }

    // Value at the R peak minus the mean of the beat's window (channel units).
    double m_r_amplitude = 0.0;
    // Seconds from this R peak to the next one.
    double m_rr_interval = 0.0;
    // 1 accepted, 0 rejected, 2 accepted by hand, -2 rejected by hand.
    int m_state = 0;
    // Sample index of the R peak in its block's channel data.
    int m_r_index = 0;
    // Curve length: sum of the absolute differences of neighbouring window samples.
    double m_activity = 0.0;
    // Energy: sum of the squared deviations of the window samples from the window mean.
    double m_noise = 0.0;
    // Depth: window mean minus the window's smallest sample.
    double m_minimum = 0.0;
    // Seconds from the file start to the start of the beat's block (whole-file analysis), else 0.
    double m_block_time = 0.0;
    int m_block_number = 0;
};

// One detected spike as the spike sorting sorts it.
#pragma once

class CSpikeClassifierData
{
public:
    // Start values of a record that collects the smallest height and width.
    void SetMaxValues()
    {
        m_height = 1.0e9;
        m_width = 1.0e9;
        m_shape = 1.0e9;
        m_location = 0;
    }
    // Start values of a record that collects the largest height and width.
    void SetMinValues()
    {
        m_height = -1.0e9;
        m_width = -1.0e9;
        m_shape = -1.0e9;
        m_location = 0;
    }

    // Sample value at the spike.
    double m_height = 0.0;
    // Samples above half the height around the spike.
    double m_width = 0.0;
    // Not measured; 0.
    double m_shape = 0.0;
    // Sample index of the spike in its block.
    int m_location = 0;
    // 0 to 3 for the types A to D.
    int m_spike_type = 0;
};

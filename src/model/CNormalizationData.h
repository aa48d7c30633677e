// Per-channel normalization data: the measured micrometer and force pairs and the fitted
// parameters that the normalization set-up fills (five values when set).
#pragma once

#include <vector>

class CNormalizationData
{
public:
    CNormalizationData() = default;
    CNormalizationData(const CNormalizationData&) = default;
    CNormalizationData& operator=(const CNormalizationData&) = default;
    virtual ~CNormalizationData() = default;

    void AddPoint(float x, float y)
    {
        m_micrometer.push_back(x);
        m_force.push_back(y);
    }

    int m_type = 0; // not stored in the text block
    std::vector<float> m_micrometer;
    std::vector<float> m_force;
    std::vector<float> m_fit_parameters;
};

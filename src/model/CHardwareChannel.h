// Channels of a data-acquisition unit as its driver describes them: analog inputs (and, through
// CDacChannel, stimulator outputs) with their selectable input modes, two-point calibration and an
// oversampling mean through a low-pass filter, and digital inputs whose words are ORed together.
//
// The driver clocks every raw reading into its channel on the recording thread and then takes the
// mean with GetCurrentValue; the set-up (mode selection, filter design) finishes on the GUI thread
// before the recording thread starts. Nothing here takes a lock.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "dsp/CIIRBesselFilter.h"
#include "model/CChannelMode.h"

class CHardwareChannel
{
public:
    CHardwareChannel();
    CHardwareChannel(const CHardwareChannel&) = default;
    CHardwareChannel& operator=(const CHardwareChannel&) = default;

    // Clocking in one raw reading: calibrate (single precision), filter, add to the running sum.
    virtual int ClockDataIn_int16(unsigned short raw)
    {
        AddReading(static_cast<float>(raw));
        return 0;
    }
    virtual int ClockDataIn_int32(unsigned int raw)
    {
        AddReading(static_cast<float>(raw));
        return 0;
    }
    virtual int ClockDataIn_Signed_int16(short raw)
    {
        AddReading(static_cast<float>(raw));
        return 0;
    }
    virtual ~CHardwareChannel() = default;

    // A reading delivered as a number: calibrated and added without the filter.
    int ClockDataIn(const float& raw)
    {
        m_sum = static_cast<float>(static_cast<double>(m_sum) + (m_offset + raw * m_slope));
        ++m_count;
        return 0;
    }
    // The mean of the readings since the last call (0 when there were none); restarts the sum.
    float GetCurrentValue()
    {
        const float value = m_count > 0 ? m_sum / static_cast<float>(m_count) : 0.0f;
        m_sum = 0.0f;
        m_count = 0;
        return value;
    }
    float GetCalibratedValue(unsigned raw) const { return m_offset + static_cast<float>(raw) * m_slope; }

    int SetOverSamplingRatio(float ratio);
    int SetCurrentChannelMode(int index);
    int GetCurrentChannelMode() const { return m_current_mode; }
    // -1: the current mode; otherwise the mode at that index; null when there is none.
    CChannelMode* GetChannelInfoPointer(int index);
    // Replaces the calibration points of a mode (index < 0: the current one) and recalibrates.
    // Two equal raw points would make the slope infinite: then nothing changes and 22 is returned.
    int SetCurrentSlopeOffset(int index, float value1, float raw1, float value2, float raw2);
    CHardwareChannel& CalcSlopeOffset();
    int GetCalibration(float& slope, float& offset);
    int GetRange(float& max, float& min) const;
    int GetCurrentValues(int& high_pass, int& low_pass, int& gain, unsigned& options) const;
    int GetCurrentUSBValueToSend(unsigned& word) const;
    wxString GetDefaultUnit() const;
    wxString GetDefaultName() const;
    int GetChModeType() const { return m_mode_type; }
    int GetNumGains(int& modes) const;
    int GetNumFilters(int& filters) const;
    int GetNumGainsFilters(int& modes, int& filters, int& third) const;
    int GetFilters(wxArrayString& names, const int& n) const;
    int SetNumChModes(const int& modes, const int& filters);
    int PushChannelModeSetting(Channel_Mode mode, const wxString& units, const wxString& name,
                               int high_pass, int low_pass, unsigned options, int mode_type);
    int PushChannelModeSetting(const Channel_Mode& mode);
    int PushFilterModeSetting(const Filter_Mode& mode);
    int SetChRecordingOptions(std::vector<CChannelMode>& modes);
    int GetChRecordingOptions(wxArrayString& options, int& mode_type, std::vector<CChannelMode>& modes);
    void Reset();

    float GetSlope() const { return m_slope; }
    float GetOffset() const { return m_offset; }
    const std::vector<CChannelMode>& GetModes() const { return m_modes; }

protected:
    void AddReading(float raw)
    {
        const float v = m_offset + raw * m_slope;
        const double y = m_filter.ClockIn(static_cast<double>(v));
        m_sum = static_cast<float>(static_cast<double>(m_sum) + y);
        ++m_count;
    }

    float m_slope;
    float m_offset;
    float m_sum;
    int m_count;
    int m_current_mode;
    int m_current_filter;
    std::vector<CChannelMode> m_modes;
    std::vector<CChannelMode> m_default_modes;
    std::vector<Filter_Mode> m_filter_modes;
    int m_mode_type;
    int m_default_mode_type;
    CIIRBesselFilter m_filter;
};

class CAnalogInChannel : public CHardwareChannel
{
public:
    ~CAnalogInChannel() override = default;
};

class CDigInputChannel
{
public:
    CDigInputChannel() = default;
    CDigInputChannel(const CDigInputChannel&) = default;
    CDigInputChannel& operator=(const CDigInputChannel&) = default;
    virtual ~CDigInputChannel() = default;

    // ORs the word into the low half, or into the high half when `upper` is non-zero.
    virtual int ClockDataIn_int16(const unsigned short& word, const int& upper)
    {
        m_word |= upper ? (static_cast<std::uint32_t>(word) << 16) : static_cast<std::uint32_t>(word);
        return 0;
    }
    virtual int ClockDataIn_int32(const unsigned int& word)
    {
        m_word |= word;
        return 0;
    }
    // The OR of the words since the last call; clears it.
    std::uint32_t GetCurrentValue()
    {
        const std::uint32_t word = m_word;
        m_word = 0;
        return word;
    }

protected:
    std::uint32_t m_word = 0;
};

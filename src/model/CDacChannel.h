// A stimulator output of a device: a hardware channel with the device's limits and the output's
// current protocol.
#pragma once

#include "model/CDacChannelSettings.h"
#include "model/CHardwareChannel.h"

class CDacChannel : public CHardwareChannel
{
public:
    CDacChannel() = default;
    CDacChannel(const CDacChannel&) = default;
    CDacChannel& operator=(const CDacChannel&) = default;
    ~CDacChannel() override = default;

    // Stores the device's limits (drivers call it once per output at initialisation).
    void SetParameters(DAC_Common_Limits limits) { m_limits = limits; }
    const DAC_Common_Limits& GetLimits() const { return m_limits; }
    // Gives *settings this channel's limits, clamps it and makes it the channel's protocol.
    int SetDacParameters(CDacChannelSettings* settings);
    // The channel's protocol with fresh derived values.
    CDacChannelSettings* GetDacParameters();
    int ChangeDacSettings(unsigned mask) { return m_settings.ChangeDacSettings(mask); }

private:
    DAC_Common_Limits m_limits;
    CDacChannelSettings m_settings;
};

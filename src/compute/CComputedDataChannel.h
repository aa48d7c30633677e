// A computed channel of a block: a data channel whose samples are derived from other channels of
// the block by the function of its computed-channel settings.
//
// This version computes the plain copy of source A (function 0) and refuses the EEG band
// functions (12) below 100 samples per second; the other functions give no samples yet.
#pragma once

#include "compute/CCompChannelSettings.h"
#include "model/CDataChannel.h"

class CTvxOnlineGenericFn;

class CComputedDataChannel : public CDataChannel
{
public:
    CComputedDataChannel();
    explicit CComputedDataChannel(int id);
    // Copies the channel part without samples; the online calculator is not copied.
    CComputedDataChannel(const CComputedDataChannel& other);
    CComputedDataChannel& operator=(const CComputedDataChannel& other);
    ~CComputedDataChannel() override;

    // Recomputes the samples from the source slots when `force` is set, when the settings or
    // the speed differ from those of the last computation, or when a source's bit is set in
    // `mask`; at most `points` samples. Then hands the samples out like a data channel (slot
    // null when there are none). Returns 0 or a positive code of the data module's message
    // table (34: the function needs at least 100 samples per second).
    int GetCompDisplayDataVector(CCompChannelSettings& settings, double speed, ChannelSlots& slots,
                                 ChannelMask& mask, int points, int* edge_points, bool force);

    const CCompChannelSettings& GetSettings() const { return m_settings; }

private:
    bool NeedsRecompute(const CCompChannelSettings& settings, double speed, const ChannelMask& mask) const;
    int Compute(const ChannelSlots& slots, int points);

    CCompChannelSettings m_settings;
    double m_speed = 0.0;
    bool m_computed = false;
    int m_last_code = 0;
    CTvxOnlineGenericFn* m_online_fn = nullptr;
};

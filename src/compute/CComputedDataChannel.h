// A computed channel of a block: a data channel whose samples are derived from other channels by
// the function its computed-channel settings name.
//
// On stored data the block asks every computed channel in index order to bring its samples up
// to date (GetCompDisplayDataVector); the channel recomputes only when its settings or sources
// changed. While recording it owns one per-sample calculator (SetOnlineCompChannelSettings) and
// appends one value per sample row.
#pragma once

#include "model/CCompChannelSettings.h"
#include "model/CDataChannel.h"

class CTvxOnlineGenericFn;

class CComputedDataChannel : public CDataChannel
{
public:
    // The member that computes a function on stored data. Members whose function is not
    // available in this build behave as NONE: the series is emptied, status 0.
    enum StoredMember {
        NONE,
        RAW,
        PERIODIC,
        INTEGRAL,
        DERIVATIVE,
        VO2_VCO2,
        RER,
        ENERGY,
        SPIROMETER,
        ARITHMETIC,
        NOTCH_FILTER,
        FILTER,
        AUTOCORRELATION,
        POWER,
        CARDIAC,
        CARDIAC_MOBD,
        HRV,
        GAIN_TELEGRAPH,
        DIGITAL_INPUT,
        DIGITAL_FUNCTION,
        CROSS_TIME,
        TEMPLATE,
        PVLOOP_STRESS,
        PVLOOP_VOLUME,
        PVLOOP_ADMITTANCE,
        TIME_SHIFT,
        EVENT_MARKER,
        SONOMICROMETRY,
        PVLOOP_TOOLBAR,
        BP_TOOLBAR,
        MB_TOOLBAR,
        MC_TOOLBAR,
    };
    static StoredMember StoredMemberFor(int fn, int sub);
    // Writes the pass band of EEG sub-function 0 … 6 (or 7 … 13, the band powers) into
    // m_param[1] (upper edge) and m_param[2] (lower edge); other sub-functions are left alone.
    static void ApplyEegBand(CCompChannelSettings& settings);

    CComputedDataChannel();
    explicit CComputedDataChannel(int id);
    // Copies the data-channel part only: the copy has default settings (so its next evaluation
    // recomputes it) and no online calculator, which belongs to exactly one channel.
    CComputedDataChannel(const CComputedDataChannel& other);
    CComputedDataChannel& operator=(const CComputedDataChannel& other);
    ~CComputedDataChannel() override;

    // Brings the samples up to date for `settings` (percentage thresholds are resolved into
    // it first) at `rate` samples per second, reading sources from `channels` (indexed by
    // channel id; null for a channel without data). Recomputes when `force` is set or the
    // settings or a source changed since the last computation; then publishes the series in
    // `channels`, its changed flag in `changed`, and returns 0 or a positive code (the channel
    // is then empty). `edges` holds per channel id the padded samples at each end.
    int GetCompDisplayDataVector(CCompChannelSettings& settings, double rate, ChannelSlots& channels,
                                 ChannelMask& changed, int count, int* edges, bool force);

    // Replaces the per-sample calculator with the one of the settings' function. Returns 0.
    int SetOnlineCompChannelSettings(const CCompChannelSettings& settings, double rate);
    // Evaluates the calculator on one sample row and appends the calibrated value.
    float WriteCompDataToOnlineBuffer(const float* row, const int& index);
    // Evaluates the calculator on one sample row and stores the calibrated value at
    // index + sweep_offset of the sweep buffer.
    float WriteScopeDataToOnlineBuffer(const float* row, const int& index, const int& sweep_offset);

    const CCompChannelSettings& GetSettings() const { return m_comp_settings; }
    CTvxOnlineGenericFn* GetOnlineFn() const { return m_online_fn; }

    // The samples of the last computation on stored data that are no numbers (a division by
    // zero, an overflow, a root or logarithm outside its domain): they are stored as NaN, which
    // the chart leaves as a gap and scaling passes over. Returns their count and sets `first` to
    // the index of the first, once per computation; 0 afterwards until the next one.
    long TakeNotNumbers(long& first);

protected:
    // Stored-data members: read their sources from `channels`, their parameters from
    // m_comp_settings, and write the series (count zeros on entry).
    int GetPeriodicData(const ChannelSlots& channels, int count);
    // Members of integrals, derivatives, filters, band powers and patterns; `edges` (may be
    // null) holds per channel id the padded samples at each end and receives this channel's.
    int GetIntegralData(const ChannelSlots& channels, int count);
    int GetDerivativeData(const ChannelSlots& channels, int count, int* edges);
    int GetFilterData(const ChannelSlots& channels, int count, int* edges);
    int GetNotchFilterData(const ChannelSlots& channels, int count, int* edges);
    int GetPowerData(const ChannelSlots& channels, int count, int* edges);
    int GetHRVData(const ChannelSlots& channels, int count, int* edges);
    int GetAutoCorellationData(const ChannelSlots& channels, int count, int* edges);
    int GetTemplateData(const ChannelSlots& channels, int count, int* edges);
    int GetTimeShiftData(const ChannelSlots& channels, int count, int* edges);
    // Spirometer volume, breath-by-breath gas exchange, exchange ratio and exercise energy.
    int GetSpirometerData(const ChannelSlots& channels, int count);
    int GetVO2_VCO2Data(const ChannelSlots& channels, int count);
    int GetRERData(const ChannelSlots& channels, int count, int* edges);
    int GetEnergyData(const ChannelSlots& channels, int count);
    // ECG leads and angle, QRS detector, gain telegraph, digital inputs and event marks.
    int GetCardiacData(const ChannelSlots& channels, int count, int* edges);
    int GetCardiacMOBDData(const ChannelSlots& channels, int count);
    int GetGainTelegraphData(const ChannelSlots& channels, int count, int* edges);
    int GetDigitalInputData(const ChannelSlots& channels, int count);
    int GetDigitalFunctionData(const ChannelSlots& channels, int count);
    int GetEventMarkerData(const ChannelSlots& channels, int count);
    // Channel Math and MultiPoint Calibration expressions, and the cross-time channel.
    int GetArithmeticData(const ChannelSlots& channels, int count, int* edges);
    int GetCrossTimeChData(const ChannelSlots& channels, int count, int* edges);
    // Conductance and admittance volumes, wall stress and sonomicrometry.
    int GetPVLoopVolData(const ChannelSlots& channels, int count);
    int GetPVLoopAdVolData(const ChannelSlots& channels, int count);
    int GetPVLoopStressData(const ChannelSlots& channels, int count);
    int GetSonomicrometryData(const ChannelSlots& channels, int count);
    // The largest edge count among the set sources A … D (0 without a table).
    int LargestSourceEdge(const int* edges) const;

    // Toolbar outputs (functions 100 … 103): replay the toolbar calculation over the stored
    // sources of its record and keep the output the sub-function names for every sample.
    int GetPVLoopToolbarData(const ChannelSlots& channels, int count);
    int GetBPToolbarData(const ChannelSlots& channels, int count);
    int GetMBToolbarData(const ChannelSlots& channels, int count);
    int GetMCToolbarData(const ChannelSlots& channels, int count);
    int ReplayToolbarCalculation(const ChannelSlots& channels, int count, int type);
    // Source A's edge count (0 without a table) and the setter of this channel's.
    int SourceEdge(const int* edges) const;
    void SetEdge(int* edges, int e) const;

    // The series of source k (0 = A), or null when unset, out of range or without data.
    const std::deque<float>* Source(const ChannelSlots& channels, int k) const;

    CCompChannelSettings m_comp_settings;
    CTvxOnlineGenericFn* m_online_fn;
    long m_not_numbers = 0;
    long m_first_not_number = 0;
};

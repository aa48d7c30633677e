/*
 * Computes a channel's samples from its source channels, either as a whole stored series or one
 * value at a time through an online function object. For stored data GetCompDisplayDataVector
 * copies the settings, picks one calculator by function and sub-function, calibrates the result
 * and publishes it in the shared slot table, where channels computed from this one find it; so
 * sources have to be processed before the channels that use them. For online data
 * SetOnlineCompChannelSettings builds the function object and the two Write methods evaluate it
 * for each row. Both paths keep their settings in m_comp_settings, so the latest call decides what
 * it holds.
 */
#include "compute/CComputedDataChannel.h"

#include "common/ErrorCodes.h"
#include "common/FunctionCatalogue.h"
#include "compute/CTvxCrossTimeChData.h"
#include "compute/CTvxOnlineCyclicData.h"
#include "compute/CTvxOnlineGenericFn.h"
#include "compute/OnlineDigitalCalculators.h"
#include "compute/CTvxOnlineToolBarFn.h"
#include "compute/OnlineFilterCalculators.h"
#include "compute/CTvxPeriodic.h"
#include "compute/PeriodicThresholds.h"
#include "model/CChannelUnitsSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int FN_PERIODIC = 1;

// An unused source is -1 and fails here; 256 is also the length the slot table is brought up to.
bool IsChannelId(int id)
{
    return id >= 0 && id < 256;
}

// Pass bands of the EEG filter channels (sub-functions 0 … 6), low and high edge in Hz.
constexpr double EEG_BANDS[7][2] = {{8, 12}, {12, 40}, {4, 7}, {0.1, 3}, {12, 15}, {15, 18}, {18, 40}};

// Builds the online function for the settings; the caller owns the result. Combinations with no
// online form get a CTvxOnlineGenericFn rather than null, so Eval can be called on whatever comes
// back. The EEG case writes to the settings, so pass the channel's own copy.
CTvxOnlineGenericFn* CreateOnlineFn(CCompChannelSettings* s)
{
    const int sub = s->m_sub_fn_type;
    switch (s->m_fn_type) {
    case 0:
        return new CTvxOnlineRawData(s);
    case 1:
        switch (sub) {
        case 0:
            return new CTvxOnlineRateData(s);
        case 1:
            return new CTvxOnlineFreqData(s);
        case 2:
            return new CTvxOnlinePeriodData(s);
        case 3:
            return new CTvxOnlineCyclicMaxData(s);
        case 4:
            return new CTvxOnlineCyclicMinData(s);
        case 5:
            return new CTvxOnlineCyclicMeanData(s);
        case 9:
            return new CTvxOnlineRMSData(s);
        case 10:
            return new CTvxOnlineCyclicMaxMinData(s);
        default: // 6, 7, 8, 11, 12: no online form
            return new CTvxOnlineGenericFn(s);
        }
    case 5:
        return new CTvxOnlineMultipointCalData(s);
    case 6:
        return new CTvxOnlineArithmeticData(s);
    case 11:
        if (sub <= 4)
            return new CTvxOnlineCardiacData(s);
        if (sub == 8)
            return new CTvxOnlineMOBD_ECGData(s);
        return new CTvxOnlineGenericFn(s);
    case 12:
        if (sub >= 0 && sub <= 6) {
            // The parameters are filled in before the filter is created, because it is built from
            // these settings: sub-function 2 sets the edges 4 and 7 Hz.
            s->m_param[3] = 51.0;
            CComputedDataChannel::ApplyEegBand(*s);
            return CreateFilterCalculation(s);
        }
        return new CTvxOnlineGenericFn(s); // the band powers have no online form
    case 2:
        return new CTvxOnlineIntegrator(s);
    case 3:
        return new CTvxOnlineDerivative(s);
    case 4:
        switch (sub) {
        case 0:
        case 1:
        case 2:
        case 7:
        case 8:
            return new CTvxOnlineSpirometerVolume(s);
        case 3:
            return new CTvxOnlineV02Data(s);
        case 4:
            return new CTvxOnlineVC02Data(s);
        default: // RER and energy have no online form
            return new CTvxOnlineGenericFn(s);
        }
    case 7:
        if (sub == 1)
            return new CTvxNotchFilterCalculation(s);
        return CreateFilterCalculation(s);
    case 8:
        return CreateFilterCalculation(s);
    case 16:
        return new CTvxOnlineTemplateData(s);
    case 17:
        if (sub >= 5)
            return new CTvxOnlinePVLStressData(s);
        return new CTvxOnlineGenericFn(s);
    case 18:
        return new CTvxOnlineTimeShiftData(s);
    case 20:
        if (sub == 0)
            return new CTvxOnlineSonoMicrometryData(s);
        return new CTvxOnlineSonoMicrometryOutliersData(s);
    case 13:
        return new CTvxOnlineGainTelegraph(s);
    case 14:
        switch (sub) {
        case 0:
            return new CTvxOnlineDigitalInputData(s);
        case 1:
            return new CTvxOnlineDinFreqData(s);
        case 2:
            return new CTvxOnlineDinPeriodData(s);
        case 3:
            return new CTvxOnlineDinTimeOnData(s);
        case 4:
            return new CTvxOnlineDinTimeOffData(s);
        case 5:
            return new CTvxOnlineDinDutyCycleData(s);
        case 6:
            return new CTvxOnlineDinCountData(s);
        default:
            return new CTvxOnlineGenericFn(s);
        }
    case 15:
        return new CTvxCrossTimeChData(s);
    case 19:
        return new CTvxOnlineEventMarketData(s);
    case 100:
        return new CTvxOnlinePVLoopToolBar(s);
    case 101:
        return new CTvxOnlineBPToolBar(s);
    case 102:
        return new CTvxOnlineMBToolBar(s);
    case 103:
        return new CTvxOnlineMCToolBar(s);
    // Every function without an online form: the value is 0.
    default:
        return new CTvxOnlineGenericFn(s);
    }
}

} // namespace

// Maps function and sub-function to the stored calculator that GetCompDisplayDataVector runs. The
// choice is separate from the one in CreateOnlineFn: 9 and 10 have a stored calculator but no
// online form, so a new function that has both needs an entry in each.
CComputedDataChannel::StoredMember CComputedDataChannel::StoredMemberFor(int fn, int sub)
{
    switch (fn) {
    case 0:
        return RAW;
    case 1:
        return PERIODIC;
    case 2:
        return INTEGRAL;
    case 3:
        return DERIVATIVE;
    case 4:
        if (sub == 3 || sub == 4)
            return VO2_VCO2;
        if (sub == 5)
            return RER;
        if (sub == 6)
            return ENERGY;
        return SPIROMETER;
    case 5:
    case 6:
        return ARITHMETIC;
    case 7:
        return sub == 1 ? NOTCH_FILTER : FILTER;
    case 8:
        return FILTER;
    case 9:
        return AUTOCORRELATION;
    case 10:
        return POWER;
    case 11:
        if (sub <= 4)
            return CARDIAC;
        return sub == 8 ? CARDIAC_MOBD : HRV;
    case 12:
        // Sub-functions 0 to 6 are bands to filter, later ones go to the power calculator: 9 gives
        // POWER.
        return sub <= 6 ? FILTER : POWER;
    case 13:
        return GAIN_TELEGRAPH;
    case 14:
        return sub == 0 ? DIGITAL_INPUT : DIGITAL_FUNCTION;
    case 15:
        return CROSS_TIME;
    case 16:
        return TEMPLATE;
    case 17:
        if (sub >= 5)
            return PVLOOP_STRESS;
        return sub <= 1 ? PVLOOP_VOLUME : PVLOOP_ADMITTANCE;
    case 18:
        return TIME_SHIFT;
    case 19:
        return EVENT_MARKER;
    case 20:
        return SONOMICROMETRY;
    case 100:
        return PVLOOP_TOOLBAR;
    case 101:
        return BP_TOOLBAR;
    case 102:
        return MB_TOOLBAR;
    case 103:
        return MC_TOOLBAR;
    default:
        return NONE;
    }
}

CComputedDataChannel::CComputedDataChannel() : CDataChannel(), m_online_fn(nullptr)
{
    m_kind = KIND_COMPUTED;
}

CComputedDataChannel::CComputedDataChannel(int id) : CDataChannel(id), m_online_fn(nullptr)
{
    m_kind = KIND_COMPUTED;
}

// The online function is not copied: it was built on the address of the other channel's settings,
// and two owners would delete it twice. The copy evaluates to 0 online until
// SetOnlineCompChannelSettings is called on it.
CComputedDataChannel::CComputedDataChannel(const CComputedDataChannel& other)
    : CDataChannel(other), m_online_fn(nullptr)
{
    m_kind = KIND_COMPUTED;
}

CComputedDataChannel& CComputedDataChannel::operator=(const CComputedDataChannel& other)
{
    if (this != &other) {
        CDataChannel::operator=(other);
        m_kind = KIND_COMPUTED;
    }
    return *this;
}

CComputedDataChannel::~CComputedDataChannel()
{
    delete m_online_fn;
}

// Gives the series of source k, or null when its id is out of range, lies past the end of the
// slots, or names a missing or empty series. It reads m_comp_settings, so new settings must be
// stored there first. k itself is not checked.
const std::deque<float>* CComputedDataChannel::Source(const ChannelSlots& channels, int k) const
{
    const int id = m_comp_settings.m_raw_ch[k];
    if (!IsChannelId(id) || static_cast<size_t>(id) >= channels.size())
        return nullptr;
    const std::deque<float>* series = channels[static_cast<size_t>(id)];
    return series && !series->empty() ? series : nullptr;
}

// Recomputes the samples if forced or if NeedsUpdate asks for it, then publishes them in either
// case. The return value is the calculator's status, or 0 when none ran. The threshold step
// changes settings in place, while rate replaces parameter 0 only in the channel's own copy.
int CComputedDataChannel::GetCompDisplayDataVector(CCompChannelSettings& settings, double rate,
                                                   ChannelSlots& channels, ChannelMask& changed, int count,
                                                   int* edges, bool force)
{
    // Thresholds in percent of source B's range become absolute ones.
    if (settings.m_fn_type == FN_PERIODIC && settings.m_units[1] && settings.m_param[3] > -1.0 &&
        settings.m_param[4] > -1.0) {
        // Done before NeedsUpdate, so that the check and the calculator see the absolute values.
        // The percentages stay in parameters 3 and 4, so a later call can convert them again after
        // the scale has changed.
        const periodicthresholds::Pair pair = periodicthresholds::FromPercent(
            settings.m_param[3], settings.m_param[4], settings.m_units[1]->m_scale_min,
            settings.m_units[1]->m_scale_max);
        settings.m_param[1] = pair.upper;
        settings.m_param[2] = pair.lower;
    }

    int status = 0;
    if (force || m_comp_settings.NeedsUpdate(settings, changed)) {
        m_comp_settings = settings;
        m_comp_settings.m_param[0] = rate;
        const std::deque<float>* a = Source(channels, 0);
        if (!a) {
            // The source vanished: channels computed from this one must follow.
            if (!m_samples.empty()) {
                m_samples.clear();
                // Set only if there was something to lose, so a channel that was already empty
                // does not announce a change here.
                m_changed = true;
            }
        } else {
            const int a_id = m_comp_settings.m_raw_ch[0];
            // edges is indexed by channel id and may be null. The entry of the first source is
            // taken over before the calculator runs, so those that are given edges find it in
            // place.
            if (edges && IsChannelId(m_ch_id))
                edges[m_ch_id] = edges[a_id];
            // Never more than the first source holds and never below 0: 1200 asked of 1000 samples
            // gives 1000, and -5 gives 0.
            count = static_cast<int>(std::min<long long>(std::max(count, 0), static_cast<long long>(a->size())));
            m_samples.assign(static_cast<size_t>(count), 0.0f);
            switch (StoredMemberFor(m_comp_settings.m_fn_type, m_comp_settings.m_sub_fn_type)) {
            case RAW:
                std::copy_n(a->begin(), count, m_samples.begin());
                break;
            case PERIODIC:
                status = GetPeriodicData(channels, count);
                break;
            case INTEGRAL:
                status = GetIntegralData(channels, count);
                break;
            case DERIVATIVE:
                status = GetDerivativeData(channels, count, edges);
                break;
            case FILTER:
                status = GetFilterData(channels, count, edges);
                break;
            case NOTCH_FILTER:
                status = GetNotchFilterData(channels, count, edges);
                break;
            case POWER:
                status = GetPowerData(channels, count, edges);
                break;
            case HRV:
                status = GetHRVData(channels, count, edges);
                break;
            case AUTOCORRELATION:
                status = GetAutoCorellationData(channels, count, edges);
                break;
            case TEMPLATE:
                status = GetTemplateData(channels, count, edges);
                break;
            case TIME_SHIFT:
                status = GetTimeShiftData(channels, count, edges);
                break;
            case SPIROMETER:
                status = GetSpirometerData(channels, count);
                break;
            case VO2_VCO2:
                status = GetVO2_VCO2Data(channels, count);
                break;
            case RER:
                status = GetRERData(channels, count, edges);
                break;
            case ENERGY:
                status = GetEnergyData(channels, count);
                break;
            case CARDIAC:
                status = GetCardiacData(channels, count, edges);
                break;
            case CARDIAC_MOBD:
                status = GetCardiacMOBDData(channels, count);
                break;
            case GAIN_TELEGRAPH:
                status = GetGainTelegraphData(channels, count, edges);
                break;
            case DIGITAL_INPUT:
                status = GetDigitalInputData(channels, count);
                break;
            case DIGITAL_FUNCTION:
                status = GetDigitalFunctionData(channels, count);
                break;
            case EVENT_MARKER:
                status = GetEventMarkerData(channels, count);
                break;
            case ARITHMETIC:
                status = GetArithmeticData(channels, count, edges);
                break;
            case CROSS_TIME:
                status = GetCrossTimeChData(channels, count, edges);
                break;
            case PVLOOP_VOLUME:
                status = GetPVLoopVolData(channels, count);
                break;
            case PVLOOP_ADMITTANCE:
                status = GetPVLoopAdVolData(channels, count);
                break;
            case PVLOOP_STRESS:
                status = GetPVLoopStressData(channels, count);
                break;
            case SONOMICROMETRY:
                status = GetSonomicrometryData(channels, count);
                break;
            case PVLOOP_TOOLBAR:
                status = GetPVLoopToolbarData(channels, count);
                break;
            case BP_TOOLBAR:
                status = GetBPToolbarData(channels, count);
                break;
            case MB_TOOLBAR:
                status = GetMBToolbarData(channels, count);
                break;
            case MC_TOOLBAR:
                status = GetMCToolbarData(channels, count);
                break;
            default:
                // No calculator ran: the zeros set up above must not pass as a result.
                m_samples.clear();
                break;
            }
            // A positive status discards the whole result; 0 or a negative one keeps it.
            if (status > 0)
                m_samples.clear();
            m_not_numbers = 0;
            long index = 0;
            for (float& v : m_samples) {
                v = GetCalibratedData(v);
                // Tested after calibration, so a value that overflows there is caught as well.
                // Infinities become NaN too; with such values at 3 and 7 the count is 2 and the
                // first index 3.
                if (!std::isfinite(v)) {
                    v = std::numeric_limits<float>::quiet_NaN();
                    if (m_not_numbers++ == 0)
                        m_first_not_number = index;
                }
                ++index;
            }
            m_changed = true;
        }
    }

    if (IsChannelId(m_ch_id)) {
        changed.set(static_cast<size_t>(m_ch_id), m_changed);
        if (channels.size() < 256)
            channels.resize(256, nullptr);
        // The slot points at the member itself: it holds while this channel lives, and later
        // recomputing shows through it. An empty result becomes null, which Source treats as no
        // source.
        channels[static_cast<size_t>(m_ch_id)] = m_samples.empty() ? nullptr : &m_samples;
    }
    m_changed = false;
    return status;
}

// Hands out the count of values that were no numbers once: the counter is emptied, so a second
// call before the next computing gives 0. first means something only when the count is not 0.
long CComputedDataChannel::TakeNotNumbers(long& first)
{
    first = m_first_not_number;
    const long count = m_not_numbers;
    m_not_numbers = 0;
    return count;
}

int CComputedDataChannel::GetPeriodicData(const ChannelSlots& channels, int count)
{
    const std::deque<float>* a = Source(channels, 0);
    // Without a detector series of its own, A detects its own cycles.
    const std::deque<float>* b = Source(channels, 1);
    if (!b)
        b = a;
    CTvxPeriodic periodic(m_comp_settings);
    return periodic.CalculatePeriodic(*a, *b, m_samples, count);
}

// Puts the edges of an EEG band into the parameters, low in 2 and high in 1. Sub-functions 7 to 13
// use the same seven bands as 0 to 6: 9 becomes band 2, 4 to 7 Hz. Others change nothing.
void CComputedDataChannel::ApplyEegBand(CCompChannelSettings& s)
{
    const int sub = s.m_sub_fn_type;
    const int band = sub >= 7 ? sub - 7 : sub;
    if (sub < 0 || sub > 13)
        return;
    s.m_param[2] = EEG_BANDS[band][0];
    s.m_param[1] = EEG_BANDS[band][1];
}

int CComputedDataChannel::SetOnlineCompChannelSettings(const CCompChannelSettings& settings, double rate)
{
    delete m_online_fn;
    // Cleared at once, so that an exception while the settings are copied or the new function is
    // built leaves no deleted pointer for the destructor.
    m_online_fn = nullptr;
    m_comp_settings = settings;
    m_comp_settings.m_param[0] = rate;
    // Built on m_comp_settings, not on the argument: the member has the rate in parameter 0 and
    // lives as long as the channel.
    m_online_fn = CreateOnlineFn(&m_comp_settings);
    return 0;
}

// Evaluates the online function for one row and passes the value with its index to the base class.
// Before a function has been set up the value is 0.
float CComputedDataChannel::WriteCompDataToOnlineBuffer(const float* row, const int& index)
{
    const float v = m_online_fn ? m_online_fn->Eval(row) : 0.0f;
    return CDataChannel::WriteDataToOnlineBuffer(v, index);
}

float CComputedDataChannel::WriteScopeDataToOnlineBuffer(const float* row, const int& index,
                                                         const int& sweep_offset)
{
    const float v = m_online_fn ? m_online_fn->Eval(row) : 0.0f;
    return CDataChannel::WriteScopeDataToOnlineBuffer(v, index, sweep_offset);
}

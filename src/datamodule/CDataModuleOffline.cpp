// Offline analyses over the document's blocks: the walks over every block, the block under the
// display centre, and the store of the analysis modules' settings records.
#include "common/Progress.h"
#include "datamodule/CDataModule.h"
#include "datamodule/OfflineTime.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

namespace {

// Hands the block a label that continues the walk's own text: every label the block sets is
// shown after the walk's "Analyzing Block: n"; everything else goes to the caller's progress.
class CLabelBaseProgress : public CProgress
{
public:
    // Keeps the target as a plain pointer without owning it, so the target has to outlive this
    // object; the base text is copied.
    CLabelBaseProgress(CProgress* target, const wxString& base) : m_target(target), m_base(base) {}

    void SetStatusText(const wxString& text) override { ReportStatus(m_target, text); }
    void SetGaugeValue(int value) override { ReportGauge(m_target, value); }
    // With the base "Analyzing Block: 2", a block's own label text is shown directly behind it, so
    // the user still sees which block is being worked on.
    void SetLabelText(const wxString& text) override { ReportLabel(m_target, m_base + text); }
    void Yield() override { ReportYield(m_target); }
    bool IsCancelRequested() const override { return CancelRequested(m_target); }
    void BeginCancellable(const wxString& title) override
    {
        if (m_target)
            m_target->BeginCancellable(title);
    }
    void EndCancellable() override
    {
        if (m_target)
            m_target->EndCancellable();
    }

private:
    CProgress* m_target;
    wxString m_base;
};

} // namespace

// Runs the operation on the blocks in list order. The walk ignores what the operation returns and
// does not stop early itself; a cancel request reaches the operation through the progress it is
// handed.
template <typename Operation>
void CDataModule::ForEachOfflineBlock(CProgress* progress, Operation&& operation)
{
    int count = 0;
    for (CBlock& block : m_block_list) {
        ++count;
        const wxString label = wxString::Format(_("Analyzing Block: %d"), count);
        ReportLabel(progress, label);
        // Has to come before the operation, which works on the channel data brought up to date
        // here from the current acquisition settings.
        block.UpdateChannelData(m_acquisition_settings);
        // Lives for one turn of the loop only, so an operation must not keep the pointer it
        // receives.
        CLabelBaseProgress block_progress(progress, label);
        // Without a caller's progress the operation gets a null pointer rather than a wrapper
        // around nothing, so operations have to accept null.
        operation(block, progress ? &block_progress : nullptr);
    }
}

// Subtracts block lengths from the centre time until it falls inside a block. With a start of 10
// s, a span of 20 s and blocks of 15 s and 30 s, the centre is 20 s: the first block leaves 5 s,
// and the second is returned with offset 5.
CBlock* CDataModule::BlockUnderDisplayCentre(double& offset)
{
    double t = m_display_start + m_display_span / 2.0;
    for (CBlock& block : m_block_list) {
        const double span = block.GetTimeSpan();
        // The strict comparison gives a time exactly at a block's end to the next block.
        if (span > t) {
            offset = t;
            return &block;
        }
        t -= span;
    }
    // Reached with no blocks or a centre past the last one; the offset is then left as the caller
    // set it.
    return nullptr;
}

double CDataModule::BlockStartOnTimeAxis(const CBlock& target) const
{
    double t = 0.0;
    for (const CBlock& block : m_block_list) {
        // Blocks are compared by address, so the argument must be the element of the list itself.
        // A copy would never match, and the result would be the length of all blocks together.
        if (&block == &target)
            break;
        t += block.GetTimeSpan();
    }
    return t;
}

// Turns two display positions into sample indices of the block, in place, and moves the start time
// to the first of them. If either position is negative, both stay as they are and the start time
// is that of the block.
void CDataModule::MapDisplayRange(const CBlock& block, long& first, long& last, wxDateTime& start_time) const
{
    start_time = block.GetBlockStartTime();
    if (first < 0 || last < 0)
        return;
    const double speed = block.GetSpeed();
    // Falls back to the block's own speed while no display speed is set, which avoids dividing by
    // zero in that case.
    const double display_speed = CDisplayChannel::m_current_display_speed > 0.0f
                                     ? static_cast<double>(CDisplayChannel::m_current_display_speed)
                                     : speed;
    const double block_start = BlockStartOnTimeAxis(block);
    // Raised to at least zero, because std::clamp needs an upper limit that is not below the lower
    // one.
    const long points = std::max(0, block.GetNumPoints());
    // Goes from display points to seconds on the document's axis, then to samples in the block.
    // With the display starting at 10 s, 100 points per second, a block starting at 15 s and a
    // block speed of 1000, position 700 is 17 s, thus 2 s into the block and sample 2000.
    // Positions outside the block land on its nearest end; the upper one is the point count, one
    // past the last index.
    const auto to_sample = [&](long position) {
        const double t = m_display_start + static_cast<double>(position) / display_speed - block_start;
        return std::clamp(TruncateToLong(std::floor(t * speed)), 0L, points);
    };
    const long a = to_sample(first);
    const long b = to_sample(last);
    // The two positions may come in either order; afterwards first is never greater than last.
    first = std::min(a, b);
    last = std::max(a, b);
    if (speed > 0.0)
        start_time = AddSeconds(start_time, static_cast<double>(first) / speed);
}

namespace {
// Widens the limit records of the whole file by one block's lower- and upper-limit records.
void MergeECGLimits(CECGClassifierData& minima, CECGClassifierData& maxima, const CECGClassifierData& block_min,
                    const CECGClassifierData& block_max)
{
    // Each field is widened on its own, so the merged records are limits and need not match any
    // single beat.
    minima.m_r_amplitude = std::min(minima.m_r_amplitude, block_min.m_r_amplitude);
    minima.m_rr_interval = std::min(minima.m_rr_interval, block_min.m_rr_interval);
    minima.m_activity = std::min(minima.m_activity, block_min.m_activity);
    minima.m_noise = std::min(minima.m_noise, block_min.m_noise);
    minima.m_minimum = std::min(minima.m_minimum, block_min.m_minimum);
    maxima.m_r_amplitude = std::max(maxima.m_r_amplitude, block_max.m_r_amplitude);
    maxima.m_rr_interval = std::max(maxima.m_rr_interval, block_max.m_rr_interval);
    maxima.m_activity = std::max(maxima.m_activity, block_max.m_activity);
    maxima.m_noise = std::max(maxima.m_noise, block_max.m_noise);
    maxima.m_minimum = std::max(maxima.m_minimum, block_max.m_minimum);
}
} // namespace

// A first parameter of 2 analyses every block and ignores the display range and the start time
// argument. Otherwise, also with no parameters, only the block under the display centre is
// analysed, within the mapped range.
int CDataModule::FindECG_R_Location(wxDateTime& start_time, int channel, std::vector<CECGClassifierData>& cycles,
                                    std::vector<std::deque<float>>& waves, long first, long last,
                                    std::vector<double>& params, CProgress* progress)
{
    if (!params.empty() && params[0] == 2.0) {
        // Each block appends its beats and then its own lower- and upper-limit records; the list
        // of the whole file keeps the beats of every block and ends in one pair over all of them.
        CECGClassifierData minima;
        // The lower limits start at the largest values and the upper limits at the smallest, so
        // the first block merged replaces them.
        minima.SetMaxValues();
        CECGClassifierData maxima;
        maxima.SetMinValues();
        bool any_block = false;
        // A local copy declared outside the walk: all blocks share it, and the document's own
        // start time is not touched.
        wxDateTime file_start = m_file_start_time;
        ForEachOfflineBlock(progress, [&](CBlock& block, CProgress* block_progress) {
            const size_t before = cycles.size();
            block.FindECG_R_Location(channel, cycles, waves, -1, -1, params, file_start, block_progress);
            // Fewer than two new records cannot hold a limit pair, so nothing is taken off the
            // list and the limits of earlier blocks stay in it as merged.
            if (cycles.size() < before + 2)
                return;
            // The upper-limit record is last and the lower one before it, so they come off in that
            // order. If the list had 10 beats and the block added 5 beats and its pair, 17 entries
            // shrink to 15.
            const CECGClassifierData block_max = cycles.back();
            cycles.pop_back();
            const CECGClassifierData block_min = cycles.back();
            cycles.pop_back();
            MergeECGLimits(minima, maxima, block_min, block_max);
            any_block = true;
        });
        // Without this test a file that gave no pair would end in the two starting records, which
        // are not measured limits. The order, lower then upper, is the one the blocks use.
        if (any_block) {
            cycles.push_back(minima);
            cycles.push_back(maxima);
        }
        return 0;
    }
    double offset = 0.0;
    CBlock* block = BlockUnderDisplayCentre(offset);
    if (!block)
        return 0;
    // Must run before the analysis, since it replaces the display positions with the sample range
    // that the block is given.
    MapDisplayRange(*block, first, last, start_time);
    wxDateTime file_start = m_file_start_time;
    return block->FindECG_R_Location(channel, cycles, waves, first, last, params, file_start, progress);
}

// Works on the block under the display centre only. Without such a block it returns 0 and leaves
// the lists and the start time unchanged, so 0 alone does not show that anything was analysed.
int CDataModule::FindSpike_Location(wxDateTime& start_time, int channel, std::vector<int>& spikes,
                                    std::vector<CSpikeClassifierData>& records, std::vector<std::deque<float>>& waves,
                                    long first, long last, std::vector<double>& params, CProgress* progress)
{
    double offset = 0.0;
    CBlock* block = BlockUnderDisplayCentre(offset);
    if (!block)
        return 0;
    MapDisplayRange(*block, first, last, start_time);
    return block->FindSpike_Location(channel, spikes, records, waves, first, last, params, progress);
}

// The display picks the block but does not narrow the work: no sample range is mapped or passed
// on. The overload below chooses its block in the same way.
int CDataModule::CalculateMetabolicOutput(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                          std::vector<wxString>& texts, int mode, CProgress* progress,
                                          double litres, GasReading* gas)
{
    double offset = 0.0;
    CBlock* block = BlockUnderDisplayCentre(offset);
    if (!block)
        return 0;
    return block->CalculateMetabolicOutput(settings, rows, texts, mode, progress, litres, gas);
}

int CDataModule::CalculateMetabolicOutput(int ch1, int ch2, int ch3, int ch4, int ch5,
                                          std::vector<std::vector<double>>& rows, std::vector<wxString>& texts,
                                          float fio2, float fico2, float weight, float duration, int mode,
                                          CProgress* progress, int analyser_flow)
{
    double offset = 0.0;
    CBlock* block = BlockUnderDisplayCentre(offset);
    if (!block)
        return 0;
    return block->CalculateMetabolicOutput(ch1, ch2, ch3, ch4, ch5, rows, texts, fio2, fico2, weight, duration, mode,
                                           progress, analyser_flow);
}

// The same two lists go to each block in turn and are not cleared here, so a caller who wants only
// new results passes them empty.
int CDataModule::CalculateAPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                               std::vector<wxString>& texts, CProgress* progress)
{
    wxDateTime file_start = m_file_start_time;
    ForEachOfflineBlock(progress, [&](CBlock& block, CProgress* block_progress) {
        block.CalculateAPParametersDocument(settings, rows, texts, block_progress, file_start);
    });
    return 0;
}

int CDataModule::CalculateERGParametersDocument(COfflineCalcData& settings,
                                                std::vector<const std::deque<float>*>& series, CProgress* progress,
                                                std::vector<CERGClassifierData>& records)
{
    // The reference moves from block to block; the file start itself stays as it is.
    wxDateTime reference = m_file_start_time;
    ForEachOfflineBlock(progress, [&](CBlock& block, CProgress* block_progress) {
        block.CalculateERGParametersDocument(settings, series, block_progress, reference, records);
    });
    return 0;
}

int CDataModule::CalculateBPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                               std::vector<wxString>& texts, CProgress* progress,
                                               int* no_pulse_windows, int* plateau_beats)
{
    wxDateTime file_start = m_file_start_time;
    // Cleared before the walk, so a document without blocks reports zero. Either counter may be
    // null, and null is passed on to the blocks as it is.
    if (no_pulse_windows)
        *no_pulse_windows = 0;
    if (plateau_beats)
        *plateau_beats = 0;
    ForEachOfflineBlock(progress, [&](CBlock& block, CProgress* block_progress) {
        block.CalculateBPParametersDocument(settings, rows, texts, block_progress, file_start, no_pulse_windows,
                                            plateau_beats);
    });
    return 0;
}

int CDataModule::FindDoseResponseSelections(std::vector<CDoseResponseData>& records, COfflineCalcData& settings,
                                            CProgress* progress)
{
    // The selections use the channel series as they stand: no label of its own, no re-mapping.
    for (CBlock& block : m_block_list)
        block.FindDoseResponseSelections(records, settings, progress);
    return 0;
}

int CDataModule::GetERGProperties(wxString& text)
{
    m_acquisition_settings.GetERGProperties(text, m_total_time);
    return 0;
}

int CDataModule::SetFindCalcData(const CFindCalculation& find)
{
    m_find_calc_data = find;
    return 0;
}

// Returns a copy, so edits reach the store only through SetAdvAnalysisTableSettings. An unknown
// type reads the record of type 0, whereas the setter ignores it.
COfflineCalcData CDataModule::GetAdvAnalysisTableSettings(int type) const
{
    if (type < 0 || type >= NUM_ANALYSIS_TYPES)
        type = 0;
    return m_adv_analysis_settings[type];
}

int CDataModule::SetAdvAnalysisTableSettings(int type, const COfflineCalcData& settings)
{
    // The comparison keeps the document from being marked as changed when the same settings are
    // stored again.
    if (type >= 0 && type < NUM_ANALYSIS_TYPES && !(m_adv_analysis_settings[type] == settings)) {
        m_adv_analysis_settings[type] = settings;
        SetFileChanged();
    }
    return 0;
}

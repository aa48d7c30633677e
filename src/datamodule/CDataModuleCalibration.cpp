// Channel calibration edits: inverting a channel, applying a new calibration to blocks and to the
// settings of later recordings, and deleting a computed channel.
#include "datamodule/CDataModule.h"
#include "acquisition/COnlineBlock.h"

#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "common/TraceLog.h"
#include "datamodule/ChannelRenumbering.h"
#include "model/SettingsText.h"

// While a recording runs, only the block being recorded is inverted, under the module lock, and
// the listed blocks, the changed state and the event are left alone. With no online block this
// does nothing and still returns 0.
int CDataModule::InvertChannel(int kind, int id)
{
    if (m_record.load() & RECORD_RUNNING) {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        if (m_online_block)
            m_online_block->InvertChannel(kind, id, false);
        return 0;
    }
    for (CBlock& block : m_block_list)
        block.InvertChannel(kind, id, true);
    SetFileChanged();
    PostTvxCommandEvent(this, wxEVT_TVX_ON_DATA_CHANGED, -1);
    return 0;
}

// The new calibration goes to the block being recorded, to every listed block (`all`), or to the
// one block under the earlier cursor. With `next` it is also stored in the acquisition settings. A
// negative index, or a missing cursor when one block is wanted, returns before anything changes.
int CDataModule::SetCalibrationFunction(const CChannelUnitsSettings& units, int kind, int index, long cursor1,
                                        long cursor2, bool all, bool next)
{
    WriteTraceLine(wxString::Format(wxT("CDataModule::SetCalibrationFunction kind %d index %d cursors %ld %ld "
                                        "all %d next %d slope "),
                                    kind, index, cursor1, cursor2, all ? 1 : 0, next ? 1 : 0) +
                   settingstext::G(units.m_cal_slope) + wxT(" offset ") + settingstext::G(units.m_cal_offset));
    if (index < 0)
        return kChannelInfo;
    if (m_record.load() & RECORD_RUNNING) {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        if (m_online_block)
            m_online_block->SetCalibrationFunction(units, kind, index, true);
        // During a recording the settings follow whatever the caller passed, and `all` and the
        // cursors are not looked at.
        next = true;
    } else if (all) {
        for (CBlock& block : m_block_list)
            block.SetCalibrationFunction(units, kind, index, true);
    } else {
        if (cursor1 < 0 || cursor2 < 0)
            return kInvalidBlock;
        if (cursor2 < cursor1)
            std::swap(cursor1, cursor2);
        // Only the block of the first cursor changes, also when the selection reaches further.
        double t = m_display_start + static_cast<double>(cursor1) / m_current_max_speed;
        // Subtracting each span turns t into a time within the block reached. With spans of 10 s
        // and 5 s and t = 12, the first block leaves 2, and 5 > 2 picks the second. A time exactly
        // on a boundary belongs to the later block, and one past the last block changes none.
        for (CBlock& block : m_block_list) {
            const double span = block.GetTimeSpan();
            if (span > t) {
                block.SetCalibrationFunction(units, kind, index, true);
                break;
            }
            t -= span;
        }
    }
    SetFileChanged();
    if (!next)
        return 0;
    std::vector<CChannelUnitsSettings>* records = m_acquisition_settings.UnitsOfKind(kind);
    if (!records || static_cast<size_t>(index) >= records->size())
        return kChannelInfo;
    CChannelUnitsSettings& record = (*records)[static_cast<size_t>(index)];
    // Read before the record is overwritten, because FollowSourceRange below needs the old
    // calibration beside the new one.
    const double old_slope = record.m_cal_slope;
    const double old_offset = record.m_cal_offset;
    record = units;
    // The computed channels of this one take its new unit (a filter's, a derivative's "/s" ...)
    // and carry their display range into it, and their strips and read-outs with them.
    CAcquisitionSettings& s = m_acquisition_settings;
    for (size_t k = 0; k < s.m_comp_settings.size() && k < s.m_comp_units.size(); ++k) {
        CCompChannelSettings& comp = s.m_comp_settings[k];
        // The source is matched by address. The record was assigned in place, so pointers to it
        // still hold.
        if (comp.m_units[0] != &record)
            continue;
        // Both results are stored before they are tested: joining the calls with || would skip the
        // range update whenever the unit changed.
        const bool unit = comp.FollowSource(&s.m_comp_units[k]);
        const bool range = comp.FollowSourceRange(&s.m_comp_units[k], old_slope, old_offset);
        if (!unit && !range)
            continue;
        std::lock_guard<std::mutex> lock(m_module_mutex);
        for (CDisplayChannel& channel : m_display_channels)
            if (channel.GetChKind() == 3 && channel.GetChIndex() == static_cast<int>(k))
                channel.OnChannelSettingsChanged();
    }
    return 0;
}

// The first block in list order that has this channel decides the unit. The current settings serve
// only when no block has it, and the result is empty when they lack it too.
wxString CDataModule::RecordedUnitName(int kind, int index) const
{
    if (index < 0)
        return {};
    const auto unit_of = [kind, index](const CAcquisitionSettings& settings, wxString& unit) {
        const std::vector<CChannelUnitsSettings>* records = settings.UnitsOfKind(kind);
        if (!records || static_cast<size_t>(index) >= records->size())
            return false;
        unit = (*records)[static_cast<size_t>(index)].m_default_unit_name;
        return true;
    };
    wxString unit;
    for (const CBlock& block : m_block_list)
        if (unit_of(block.GetAcqSettings(), unit))
            return unit;
    unit_of(m_acquisition_settings, unit);
    return unit;
}

// The indexes are applied in the order given, each to references already renumbered for the ones
// before it. The settings are not passed on here, and the events only when `events` is set.
void CDataModule::RenumberAfterCompChannelRemovals(const std::vector<int>& removed, bool events,
                                                   std::vector<CMainWinChView>* views)
{
    CChannelReferences refs;
    refs.calculations = &m_online_calc_list;
    refs.events = events ? &m_events : nullptr;
    refs.find = &m_find_calc_data;
    refs.analyses = m_adv_analysis_settings;
    refs.analysis_count = NUM_ANALYSIS_TYPES;
    refs.views = views;
    for (int k : removed)
        RenumberChannelReferences(refs, k);
}

// Here the settings go in together with everything that refers to channels. If the removal is
// refused, the method returns before the settings change is announced.
int CDataModule::DeleteCompChannel(int k, std::vector<CMainWinChView>* views)
{
    WriteTraceLine(wxString::Format(wxT("CDataModule::DeleteCompChannel %d"), k));
    CChannelReferences refs;
    refs.settings = &m_acquisition_settings;
    refs.calculations = &m_online_calc_list;
    refs.events = &m_events;
    refs.find = &m_find_calc_data;
    refs.analyses = m_adv_analysis_settings;
    refs.analysis_count = NUM_ANALYSIS_TYPES;
    refs.views = views;
    if (!RemoveCompChannel(refs, k))
        return kInvalidChannel;
    OnAcquisitionSettingsChanged(true);
    WriteTraceLine(wxT("CDataModule::DeleteCompChannel done"));
    return 0;
}

void CDataModule::SetInputMode(int id, int mode)
{
    // The mode must be stored first, so that the update that follows works from the new value.
    m_acquisition_settings.SetInputMode(id, mode);
    OnAcquisitionSettingsChanged(true);
}

// Channel calibration edits: inverting a channel, applying a new calibration to blocks and to the
// settings of later recordings, and deleting a computed channel.
#include "datamodule/CDataModule.h"
#include "acquisition/COnlineBlock.h"

#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "common/FunctionCatalogue.h"
#include "common/SharedConstants.h"
#include "common/TraceLog.h"

namespace {

constexpr int FIRST_COMP_ID = 128;

// A computed channel id after computed channel `removed` is gone: ids above it move down one,
// the removed id becomes -1, all others stay.
int ShiftCompId(int id, int removed)
{
    const int removedId = FIRST_COMP_ID + removed;
    if (id == removedId)
        return -1;
    return id > removedId && id < 256 ? id - 1 : id;
}

// Bits from `from` + 1 up to 255 move down one place; bit 255 is cleared.
void ShiftBitsDown(std::bitset<256>& bits, int from)
{
    for (int i = from; i < 255; ++i)
        bits[static_cast<size_t>(i)] = bits[static_cast<size_t>(i) + 1];
    bits.reset(255);
}

} // namespace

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
    PostTvxCommandEvent(this, wxEVT_TVX_ON_DATA_CHANGED, -1);
    return 0;
}

int CDataModule::SetCalibrationFunction(const CChannelUnitsSettings& units, int kind, int index, long cursor1,
                                        long cursor2, bool all, bool next)
{
    WriteTraceLine(wxString::Format(wxT("CDataModule::SetCalibrationFunction kind %d index %d cursors %ld %ld "
                                        "all %d next %d slope %g offset %g"),
                                    kind, index, cursor1, cursor2, all ? 1 : 0, next ? 1 : 0, units.m_cal_slope,
                                    units.m_cal_offset));
    if (index < 0)
        return kChannelInfo;
    if (m_record.load() & RECORD_RUNNING) {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        if (m_online_block)
            m_online_block->SetCalibrationFunction(units, kind, index, true);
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
        for (CBlock& block : m_block_list) {
            const double span = block.GetTimeSpan();
            if (span > t) {
                block.SetCalibrationFunction(units, kind, index, true);
                break;
            }
            t -= span;
        }
    }
    if (!next)
        return 0;
    std::vector<CChannelUnitsSettings>* records = m_acquisition_settings.UnitsOfKind(kind);
    if (!records || static_cast<size_t>(index) >= records->size())
        return kChannelInfo;
    (*records)[static_cast<size_t>(index)] = units;
    return 0;
}

int CDataModule::DeleteCompChannel(int k)
{
    WriteTraceLine(wxString::Format(wxT("CDataModule::DeleteCompChannel %d"), k));
    CAcquisitionSettings& s = m_acquisition_settings;
    if (k < 0 || static_cast<size_t>(k) >= s.m_comp_units.size())
        return kInvalidChannel;
    s.m_comp_units.erase(s.m_comp_units.begin() + k);
    if (static_cast<size_t>(k) < s.m_comp_settings.size())
        s.m_comp_settings.erase(s.m_comp_settings.begin() + k);

    // The displayed set is indexed by channel id like every other reference to a computed
    // channel: ids above the removed one move down one place.
    ShiftBitsDown(s.m_ch_displayed, FIRST_COMP_ID + k);

    // Records that read a computed channel name it by id: a later channel's id moves down with
    // it, and a reference to the removed channel is dropped so that it evaluates empty.
    for (CCompChannelSettings& record : s.m_comp_settings) {
        for (int& source : record.m_raw_ch)
            source = ShiftCompId(source, k);
        if (record.m_fn_type == COMP_FN_CHANNEL_MATH) {
            for (size_t e = 0; e < 4 && e < record.m_extra_param.size(); ++e) {
                const double id = record.m_extra_param[e];
                if (id >= FIRST_COMP_ID && id < 256.0)
                    record.m_extra_param[e] = ShiftCompId(static_cast<int>(id), k);
            }
        }
    }
    for (CTvxOnlineCalcData* calc : m_online_calc_list)
        if (calc)
            for (int& id : calc->m_channel_ids)
                id = ShiftCompId(id, k);

    OnAcquisitionSettingsChanged(true);
    WriteTraceLine(wxT("CDataModule::DeleteCompChannel done"));
    return 0;
}

void CDataModule::SetInputMode(int id, int mode)
{
    m_acquisition_settings.SetInputMode(id, mode);
    OnAcquisitionSettingsChanged(true);
}

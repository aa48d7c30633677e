// The data channel's calibration from a channel's units settings.
#include "model/CChannelUnitsSettings.h"
#include "model/CDataChannel.h"

int CDataChannel::SetCalibrationFunction(const CChannelUnitsSettings& units, int id)
{
    return SetCalibration(id, units.m_cal_slope, units.m_cal_offset);
}

int CDataChannel::ChangeCalibration(const CChannelUnitsSettings& units, int id, bool with_offset)
{
    return ChangeCalibration(id, units.m_cal_slope, units.m_cal_offset, with_offset);
}

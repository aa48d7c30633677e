#include "model/CAcquisitionSettings.h"

void CAcquisitionSettings::GetGeneralProperties(wxString& text, double) const
{
    text.clear();
}

void CAcquisitionSettings::GetERGProperties(wxString& text, double) const
{
    text.clear();
}

CCompChannelSettings CAcquisitionSettings::GetCompChannelSettings(int, int source_id, CChannelUnitsSettings*)
{
    CCompChannelSettings settings;
    for (int& ch : settings.m_raw_ch)
        ch = source_id;
    return settings;
}

#include "model/CAcquisitionSettings.h"

int CAcquisitionSettings::WriteFile(wxOutputStream&, double, long, long) const
{
    return 0;
}

int CAcquisitionSettings::ReadFile(wxInputStream&, double& display_time, long& cursor1, long& cursor2)
{
    Reset();
    display_time = 10.0;
    cursor1 = cursor2 = -1;
    return 0;
}

int CAcquisitionSettings::WriteAcquisitionHeader(wxOutputStream&) const
{
    return 0;
}

int CAcquisitionSettings::WriteAcquisitionHeader(std::ostream&) const
{
    return 0;
}

int CAcquisitionSettings::ReadAcquisitionHeader(wxInputStream&)
{
    return 0;
}

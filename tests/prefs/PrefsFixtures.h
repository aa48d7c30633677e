// Acquisition settings of a small device for the preferences' tests.
#pragma once

#include "common/FunctionCatalogue.h"
#include "model/CAcquisitionSettings.h"

namespace prefstest {

// A device with the given counts; `analog_on` analog inputs are switched on.
inline CAcquisitionSettings Device(int analog, int dac, int din, int analog_on = 1)
{
    CAcquisitionSettings s;
    s.m_num_analog_ch = analog;
    s.m_num_dac_ch = dac;
    s.m_num_din_ch = din;
    s.m_max_speed = 100000.0f;
    s.ResizeVectorsIfNecessary(true);
    for (int i = 0; i < analog; ++i)
        s.m_analog_units[static_cast<size_t>(i)].m_mode_index = i < analog_on ? 0 : -1;
    return s;
}

// The first menu command of computed function `function` (sub-function 0).
inline int FunctionCommand(int function, int sub = 0) { return m_Comp_fn_MENU_ID_START[function] + sub; }

} // namespace prefstest

/*
 * Starts settings out as function 0 of no channel: -1 marks each source slot as unused.
 */
#include "compute/CCompChannelSettings.h"

CCompChannelSettings::CCompChannelSettings()
    : m_raw_ch{-1, -1, -1, -1},
      m_fn_type(0),
      m_sub_fn_type(0),
      m_param{100.0, 0.0, 0.0, 0.0, 0.0},
      m_fn_str(wxT("A")),
      m_label(wxT("Raw")),
      m_units{nullptr, nullptr, nullptr, nullptr},
      m_online_calc_data(nullptr)
{
}

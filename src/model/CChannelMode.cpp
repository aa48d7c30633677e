#include "model/CChannelMode.h"

#include "common/CLocaleTextStream.h"
#include "model/SettingsText.h"

CChannelMode::CChannelMode(float range_max, float range_min, float cal_value1, float cal_raw1,
                           float cal_value2, float cal_raw2, int gain, const wxString& units,
                           const wxString& name, std::uint32_t usb_value)
    : m_range_max(range_max), m_range_min(range_min), m_cal_value1(cal_value1),
      m_cal_raw1(cal_raw1), m_cal_value2(cal_value2), m_cal_raw2(cal_raw2), m_gain(gain),
      m_units(units), m_name(name), m_usb_value(usb_value), m_high_pass(-1), m_low_pass(-1),
      m_options(0)
{
}

CChannelMode::CChannelMode(const Channel_Mode& mode)
    : CChannelMode(mode.m_range_max, mode.m_range_min, mode.m_cal_value1, mode.m_cal_raw1,
                   mode.m_cal_value2, mode.m_cal_raw2, mode.m_gain, mode.m_units, mode.m_name,
                   mode.m_usb_value)
{
}

void CChannelMode::SetFilterAndOptions(float high_pass, float low_pass, std::uint32_t options)
{
    m_high_pass = static_cast<int>(high_pass);
    m_low_pass = static_cast<int>(low_pass);
    m_options = options;
}

int CChannelMode::WriteHeader(wxOutputStream& stream) const
{
    wxCLocaleTextOutputStream out(stream);
    out << "    CHANNEL_MODE_SETTING: " << m_range_max << ": " << m_range_min << ": " << m_cal_value1
        << ": " << m_cal_raw1 << ": " << m_cal_value2 << ": " << m_cal_raw2 << ": " << m_gain << ": "
        << m_high_pass << ": " << m_low_pass << ": " << static_cast<unsigned>(m_usb_value) << ": "
        << static_cast<unsigned>(m_options) << ": " << m_units << ": " << m_name << ":\n";
    return 1;
}

int CChannelMode::ReadHeader(const wxString& line)
{
    using namespace settingstext;
    std::vector<std::string> pieces = SplitKeepEmpty(Bytes(line), ':');
    // The line ends with a colon; the empty piece after it is no field.
    if (pieces.size() > 1 && Trim(pieces.back()).empty())
        pieces.pop_back();
    size_t i = 1;
    float* floats[] = {&m_range_max, &m_range_min, &m_cal_value1,
                       &m_cal_raw1,  &m_cal_value2, &m_cal_raw2};
    for (float* f : floats) {
        if (i >= pieces.size())
            break;
        ReadFloatPiece(pieces[i++], *f);
    }
    int* ints[] = {&m_gain, &m_high_pass, &m_low_pass};
    for (int* v : ints) {
        if (i >= pieces.size())
            break;
        ReadIntPiece(pieces[i++], *v);
    }
    if (i < pieces.size())
        ReadUnsignedPiece(pieces[i++], m_usb_value);
    if (i < pieces.size())
        ReadUnsignedPiece(pieces[i++], m_options);
    if (i < pieces.size()) {
        m_units = Text(pieces[i++]);
        if (i < pieces.size()) {
            m_name = Text(pieces[i++]);
            return 1;
        }
        m_units = Text(TrimLeft(Bytes(m_units)));
    }
    return 0;
}

bool CChannelMode::operator==(const CChannelMode& o) const
{
    return m_range_max == o.m_range_max && m_range_min == o.m_range_min &&
           m_cal_value1 == o.m_cal_value1 && m_cal_raw1 == o.m_cal_raw1 &&
           m_cal_value2 == o.m_cal_value2 && m_cal_raw2 == o.m_cal_raw2 && m_gain == o.m_gain &&
           m_units == o.m_units && m_name == o.m_name && m_usb_value == o.m_usb_value &&
           m_high_pass == o.m_high_pass && m_low_pass == o.m_low_pass && m_options == o.m_options;
}

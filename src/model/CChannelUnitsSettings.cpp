#include "model/CChannelUnitsSettings.h"

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"
#include "model/CHardwareChannel.h"
#include "model/SectionText.h"
#include "model/SettingsText.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

namespace {

// A number piece replaces `value` only when it holds a finite number.
void ReadNumber(const std::string& piece, double& value)
{
    if (settingstext::HasNumber(piece))
        value = settingstext::ParseFinite(piece, value);
}

void AppendNumbers(const std::vector<std::string>& pieces, std::vector<float>& list)
{
    list.clear();
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (!settingstext::IsCompleteNumber(pieces[i]))
            continue;
        const float v = static_cast<float>(numtext::ParseDouble(pieces[i], '.'));
        if (std::isfinite(v))
            list.push_back(v);
    }
}

} // namespace

CChannelUnitsSettings::CChannelUnitsSettings()
    : m_cal_slope(1.0), m_cal_offset(0.0), m_unit_name(wxT("Volt")), m_default_unit_name(wxT("Volt")),
      m_default_title(_("Raw Ch")), m_scale_max(5.0), m_scale_min(-5.0), m_ch_colour(0, 0, 255),
      m_option_type(0), m_mode_index(-1), m_hw_channel(nullptr)
{
    m_option_names.Add(_("Off"));
    m_option_names.Add(_("Record"));
}

CChannelUnitsSettings::CChannelUnitsSettings(const CChannelUnitsSettings& other)
    : m_hw_channel(nullptr)
{
    *this = other;
}

CChannelUnitsSettings& CChannelUnitsSettings::operator=(const CChannelUnitsSettings& o)
{
    if (this == &o)
        return *this;
    m_cal_slope = o.m_cal_slope;
    m_cal_offset = o.m_cal_offset;
    m_unit_name = o.m_unit_name;
    m_default_unit_name = o.m_default_unit_name;
    m_default_title = o.m_default_title;
    m_scale_max = o.m_scale_max;
    m_scale_min = o.m_scale_min;
    m_ch_colour = o.m_ch_colour;
    m_option_names = o.m_option_names;
    m_option_type = o.m_option_type;
    m_mode_index = o.m_mode_index;
    m_ch_modes = o.m_ch_modes;
    m_hw_channel = o.m_hw_channel;
    m_normalization = o.m_normalization;
    m_user_title = o.m_user_title;
    if (m_hw_channel)
        m_hw_channel->SetChRecordingOptions(m_ch_modes);
    return *this;
}

void CChannelUnitsSettings::Reset()
{
    m_cal_slope = 1.0;
    m_cal_offset = 0.0;
    m_default_title = _("Raw Ch");
    m_user_title.clear();
    m_unit_name = m_default_unit_name;
    m_scale_max = 5.0;
    m_scale_min = -5.0;
    m_ch_colour = wxColour(0, 0, 255);
    m_option_names.Clear();
    m_option_names.Add(_("Off"));
    m_option_names.Add(_("Record"));
    m_mode_index = -1;
    m_option_type = 0;
    m_ch_modes.clear();
    if (m_hw_channel) {
        m_hw_channel->Reset();
        m_hw_channel = nullptr;
    }
}

int CChannelUnitsSettings::SetHardwareChannel(CHardwareChannel* channel)
{
    m_hw_channel = channel;
    if (channel) {
        channel->GetChRecordingOptions(m_option_names, m_option_type, m_ch_modes);
        m_default_unit_name = channel->GetDefaultUnit();
    }
    return 0;
}

int CChannelUnitsSettings::GetChModeType() const
{
    return m_hw_channel ? m_hw_channel->GetChModeType() : 0;
}

void CChannelUnitsSettings::SetChannelModeVector(const std::vector<CChannelMode>& modes, bool push)
{
    m_ch_modes = modes;
    m_option_names.Clear();
    m_option_names.Add(_("Off"));
    for (CChannelMode& mode : m_ch_modes) {
        mode.m_name = settingstext::Text(settingstext::TrimLeft(settingstext::Bytes(mode.m_name)));
        m_option_names.Add(mode.m_name);
    }
    if (push && m_hw_channel)
        m_hw_channel->SetChRecordingOptions(m_ch_modes);
}

int CChannelUnitsSettings::WriteHeader(wxOutputStream& stream) const
{
    wxCLocaleTextOutputStream out(stream);
    const auto field = [](const wxString& name) { return sectiontext::EscapeField(name, wxT(":")); };
    out << "    GENERAL: " << field(m_user_title) << ": " << field(m_default_title) << ": " << field(m_unit_name)
        << ": " << field(m_default_unit_name) << ": " << m_cal_slope << ": " << m_cal_offset << ": " << m_scale_max
        << ": " << m_scale_min << ": " << (m_mode_index + 1) << "\n";
    out << "        CHANNEL_COLOR: " << static_cast<int>(m_ch_colour.Red()) << ": "
        << static_cast<int>(m_ch_colour.Green()) << ": " << static_cast<int>(m_ch_colour.Blue()) << ":\n";
    out << "        CHANNEL_OPTIONS: " << static_cast<int>(m_option_names.GetCount()) << ": ";
    for (const wxString& option : m_option_names)
        out << option << ": ";
    out << "\n";
    out << "        CHANNEL_OPTION_TYPE: " << m_option_type << ":\n";
    if (m_hw_channel && m_hw_channel->GetChModeType() > 0)
        for (const CChannelMode& mode : m_ch_modes)
            mode.WriteHeader(stream);
    // A damaged file may leave fewer than five fit parameters; write those there are.
    if (!m_normalization.m_fit_parameters.empty()) {
        out << "        NORMALIZATION_PARAMETERS: ";
        const size_t n = std::min<size_t>(5, m_normalization.m_fit_parameters.size());
        for (size_t i = 0; i < n; ++i)
            out << m_normalization.m_fit_parameters[i] << ":\t";
        out << "\n";
    }
    if (!m_normalization.m_micrometer.empty()) {
        out << "        NORMALIZATION_MICROMETER: ";
        for (float v : m_normalization.m_micrometer)
            out << v << ":\t";
        out << "\n";
    }
    if (!m_normalization.m_force.empty()) {
        out << "        NORMALIZATION_FORCE: ";
        for (float v : m_normalization.m_force)
            out << v << ":\t";
        out << "\n";
    }
    out << "    END_CHANNEL_SETTING\n";
    return 1;
}

bool CChannelUnitsSettings::ReadHeader(wxInputStream& stream)
{
    using namespace settingstext;
    m_hw_channel = nullptr;
    m_ch_modes.clear();
    m_normalization = CNormalizationData();

    wxCLocaleTextInputStream in(stream, wxT(" \t"));
    // A text that stops before a record's first line (a file cut short) holds no record.
    bool general = false;
    while (!settingstext::AtEnd(stream)) {
        const std::string line = in.ReadLineBytes();
        // The end of the list of channels ("AIN_CH_CALIBRATION_END" and the like).
        if (FirstWord(line).ends_with("_CH_CALIBRATION_END"))
            return false;
        const std::vector<std::string> p = SplitKeepEmpty(line, ':');
        auto text = [&](size_t i) { return Text(TrimLeft(p[i])); };

        if (settingstext::IsKeyword(line, "END_CHANNEL_SETTING"))
            return true;
        if (settingstext::IsKeyword(line, "GENERAL")) {
            general = true;
            // The titles and unit names may hold escaped colons; each keeps its own blanks.
            std::vector<std::string> g;
            for (const wxString& field : sectiontext::SplitFields(Text(line), wxT(":")))
                g.push_back(Bytes(field));
            auto name = [&](size_t i) { return sectiontext::DropWrittenBlank(Text(g[i])); };
            if (g.size() > 1)
                m_user_title = name(1);
            if (g.size() > 2)
                m_default_title = name(2);
            if (g.size() > 3)
                m_unit_name = name(3);
            if (g.size() > 4)
                m_default_unit_name = name(4);
            m_mode_index = 0;
            double* numbers[] = {&m_cal_slope, &m_cal_offset, &m_scale_max, &m_scale_min};
            for (size_t k = 0; k < 4; ++k)
                if (g.size() > 5 + k)
                    ReadNumber(g[5 + k], *numbers[k]);
            if (g.size() > 9 && HasInt(g[9])) {
                const int option = std::clamp(ParseInt(g[9]), 0, 1 << 20);
                m_mode_index = option - 1;
            }
        } else if (settingstext::IsKeyword(line, "CHANNEL_COLOR")) {
            unsigned char rgb[3] = {m_ch_colour.Red(), m_ch_colour.Green(), m_ch_colour.Blue()};
            for (size_t k = 0; k < 3; ++k)
                if (p.size() > 1 + k && HasInt(p[1 + k]))
                    rgb[k] = static_cast<unsigned char>(std::clamp(ParseInt(p[1 + k]), 0, 255));
            m_ch_colour = wxColour(rgb[0], rgb[1], rgb[2], wxALPHA_OPAQUE);
        } else if (settingstext::IsKeyword(line, "CHANNEL_OPTIONS")) {
            const int n = p.size() > 1 ? std::min(ParseInt(p[1]), MAX_OPTIONS) : 0;
            m_option_names.Clear();
            for (int k = 0; k < n; ++k) {
                const size_t i = 2 + static_cast<size_t>(k);
                m_option_names.Add(i < p.size() ? text(i) : wxString());
            }
        } else if (settingstext::IsKeyword(line, "CHANNEL_OPTION_TYPE")) {
            if (p.size() > 1)
                m_option_type = ParseInt(p[1]);
        } else if (settingstext::IsKeyword(line, "CHANNEL_MODE_SETTING")) {
            CChannelMode mode(10.0f, -10.0f, 10.0f, 65535.0f, -10.0f, 0.0f, 1, _("Volts"), _("BNC"), 0u);
            if (mode.ReadHeader(Text(line)) == 1 && m_ch_modes.size() < static_cast<size_t>(MAX_OPTIONS))
                m_ch_modes.push_back(mode);
        } else if (settingstext::IsKeyword(line, "NORMALIZATION_PARAMETERS")) {
            AppendNumbers(p, m_normalization.m_fit_parameters);
        } else if (settingstext::IsKeyword(line, "NORMALIZATION_MICROMETER")) {
            AppendNumbers(p, m_normalization.m_micrometer);
        } else if (settingstext::IsKeyword(line, "NORMALIZATION_FORCE")) {
            AppendNumbers(p, m_normalization.m_force);
        }
    }
    return general;
}

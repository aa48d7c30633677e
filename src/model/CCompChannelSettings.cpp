#include "model/CCompChannelSettings.h"

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"
#include "model/SectionText.h"
#include "model/SettingsText.h"

#include <cmath>
#include <string>

#include <wx/intl.h>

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

namespace {

// Labels and expressions sit between colons on one line: a colon or a line break inside them
// would shift every later piece of the line when it is read back, so they are written as ';'
// and a blank.
wxString PieceText(const wxString& text)
{
    wxString piece = sectiontext::EscapeField(text, wxT(":"));
    piece.Replace(wxT("\r"), wxT(" "));
    piece.Replace(wxT("\n"), wxT(" "));
    return piece;
}

bool SameParameter(double a, double b)
{
    return a == b; // a NaN on either side counts as a difference
}

} // namespace

int CCompChannelSettings::WriteHeader(wxOutputStream& stream) const
{
    wxCLocaleTextOutputStream out(stream);
    out << "    FUNCTION: " << m_fn_type << ": " << m_sub_fn_type << ": " << PieceText(m_label) << ": "
        << PieceText(m_fn_str) << ":\n";
    out << "    RAW_DATA_CH: " << m_raw_ch[0] << ": " << m_raw_ch[1] << ": " << m_raw_ch[2] << ": "
        << m_raw_ch[3] << ":\n";
    out << "    PARAMETERS: " << m_param[0] << ": " << m_param[1] << ": " << m_param[2] << ": "
        << m_param[3] << ": " << m_param[4] << ":\n";
    if (!m_extra_param.empty()) {
        out << "    EXTRA_PARAM:";
        for (double v : m_extra_param)
            out << " " << v << ":";
        out << "\n";
    }
    // Written only when set: a reader that does not know the line skips it, and a block without
    // it keeps the thresholds on the axis, as before.
    if (m_percent_of_first_data)
        out << "    PERCENT_OF_FIRST_DATA: 1:\n";
    out << "  END_COMP_CHANNEL_SETTING\n";
    return 1;
}

int CCompChannelSettings::ReadHeader(wxInputStream& stream)
{
    using namespace settingstext;
    m_extra_param.clear();
    m_percent_of_first_data = false;
    wxCLocaleTextInputStream in(stream, wxT(" \t"));
    while (!stream.Eof() && stream.IsOk()) {
        const std::string line = in.ReadLineBytes();
        const std::vector<std::string> p = SplitKeepEmpty(line, ':');
        auto readInt = [&](size_t i, int& v) {
            if (i < p.size() && HasInt(p[i]))
                v = ParseInt(p[i]);
        };
        if (IsKeyword(line, "COMP_CH_SETTINGS_END"))
            return 0;
        if (IsKeyword(line, "FUNCTION")) {
            readInt(1, m_fn_type);
            readInt(2, m_sub_fn_type);
            // The label and the expression may hold escaped colons.
            const std::vector<wxString> f = sectiontext::SplitFields(Text(line), wxT(":"));
            if (f.size() > 3)
                m_label = sectiontext::TrimLeft(f[3]);
            if (f.size() > 4)
                m_fn_str = sectiontext::TrimLeft(f[4]);
        } else if (IsKeyword(line, "RAW_DATA_CH")) {
            for (size_t k = 0; k < 4; ++k)
                readInt(1 + k, m_raw_ch[k]);
        } else if (IsKeyword(line, "PARAMETERS")) {
            for (size_t k = 0; k < 5; ++k)
                if (1 + k < p.size() && HasNumber(p[1 + k]))
                    m_param[k] = ParseFinite(p[1 + k], m_param[k]);
        } else if (IsKeyword(line, "EXTRA_PARAM")) {
            for (size_t k = 1; k < p.size(); ++k)
                if (IsCompleteNumber(p[k]) && std::isfinite(numtext::ParseDouble(Trim(p[k]), '.')))
                    m_extra_param.push_back(numtext::ParseDouble(Trim(p[k]), '.'));
        } else if (IsKeyword(line, "PERCENT_OF_FIRST_DATA")) {
            int on = 0;
            readInt(1, on);
            m_percent_of_first_data = on != 0;
        } else if (IsKeyword(line, "END_COMP_CHANNEL_SETTING")) {
            return 1;
        }
    }
    return 1;
}

int CCompChannelSettings::WriteSetting(wxString& text) const
{
    using settingstext::G;
    using settingstext::Int;
    text += _("    FUNCTION: ") + m_label + wxT(": ") + m_fn_str + wxT(":\n");
    wxString sources = _("    Data From Channels: %d, %d, %d, %d \n");
    for (int k = 0; k < 4; ++k)
        sources.Replace(wxT("%d"), Int(m_raw_ch[k]), false);
    text += sources;
    wxString params = _("    PARAMETERS: %g, %g, %g, %g \n");
    for (int k = 1; k < 5; ++k)
        params.Replace(wxT("%g"), G(m_param[k]), false);
    text += params;
    if (!m_extra_param.empty()) {
        text += _("    EXTRA_PARAM:");
        for (double v : m_extra_param)
            text += wxT(" ") + G(v) + wxT(",");
        text += wxT("\n");
    }
    return 1;
}

int CCompChannelSettings::NeedsUpdate(const CCompChannelSettings& incoming, const std::bitset<256>& changed) const
{
    for (int k = 0; k < 4; ++k)
        if (m_raw_ch[k] != incoming.m_raw_ch[k])
            return 1;
    if (m_fn_type != incoming.m_fn_type || m_sub_fn_type != incoming.m_sub_fn_type)
        return 1;
    for (int k = 1; k < 5; ++k)
        if (!SameParameter(m_param[k], incoming.m_param[k]))
            return 1;
    if (m_fn_str != incoming.m_fn_str)
        return 1;
    if (m_extra_param.size() != incoming.m_extra_param.size())
        return 1;
    for (size_t k = 0; k < m_extra_param.size(); ++k)
        if (!SameParameter(m_extra_param[k], incoming.m_extra_param[k]))
            return 1;
    // Ids outside the channel space are kept as read but never index the set.
    for (int id : incoming.m_raw_ch)
        if (id >= 0 && id < static_cast<int>(changed.size()) && changed.test(static_cast<size_t>(id)))
            return 1;
    return 0;
}

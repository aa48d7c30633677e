#include "devices/CQVIbisSetting.h"

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"
#include "model/SettingsText.h"

#include <wx/intl.h>

#include <string>
#include <string_view>

const char* const QVISET_EXTENSION = "qviset";

wxString GetQVIbisSettingsFileFilter()
{
    return _("QV-Ibis Settings file (*.qviset)|*.qviset");
}

namespace {

const char* const KEY_BEGIN = "BEGIN_QV_IBIS_SETTING";
const char* const KEY_END = "END_QV_IBIS_SETTING";
const char* const KEY_TRANSMITTER = "TRANSMITTER_KIND";
const char* const KEY_JACKS = "JACKS_ENABLED";
const char* const KEY_CAL_DATA = "CAL_DATA";
const char* const KEY_SENSITIVITY = "ACTIVITY_SENSITIVITY";

// Walks the fields of a line split at every ':'. Empty fields between two colons count; an empty
// field after the last colon does not. Fields are produced one at a time, so a line with a great
// many colons costs nothing beyond the fields actually taken.
class FieldReader
{
public:
    explicit FieldReader(std::string_view line) : m_line(line) {}

    bool Next(std::string_view& field)
    {
        if (m_done)
            return false;
        const std::size_t colon = m_line.find(':', m_pos);
        if (colon == std::string_view::npos) {
            m_done = true;
            field = m_line.substr(m_pos);
            // The field after the last colon counts only when it is not empty (or when the line
            // holds no colon at all, where it is the whole line).
            return !field.empty() || !m_seen_colon;
        }
        m_seen_colon = true;
        field = m_line.substr(m_pos, colon - m_pos);
        m_pos = colon + 1;
        return true;
    }

private:
    std::string_view m_line;
    std::size_t m_pos = 0;
    bool m_done = false;
    bool m_seen_colon = false;
};

// The integer of the field after the key field (0 when there is none or it holds no number).
int SecondFieldInt(const std::string& line)
{
    FieldReader fields(line);
    std::string_view field;
    if (!fields.Next(field) || !fields.Next(field))
        return 0;
    return numtext::ParseLeadingInt(field);
}

} // namespace

CQVIbisSetting::CQVIbisSetting()
{
    Reset();
}

void CQVIbisSetting::Reset()
{
    m_cal_data.clear();
    m_transmitter_kind = 0;
    m_jacks_enabled = 1;
    m_channel_kinds.clear();
    m_activity_sensitivity = 1;
}

int CQVIbisSetting::WriteFile(wxOutputStream& stream) const
{
    wxCLocaleTextOutputStream out(stream, wxEOL_UNIX);
    out << KEY_BEGIN << endl;
    out << KEY_TRANSMITTER << ": " << m_transmitter_kind << ": " << endl;
    out << KEY_JACKS << ": " << m_jacks_enabled << ": " << endl;
    for (const std::vector<double>& list : m_cal_data) {
        out << KEY_CAL_DATA << ":";
        for (double v : list)
            out << v << ":";
        out << endl;
    }
    out << KEY_SENSITIVITY << ": " << m_activity_sensitivity << endl;
    out << KEY_END << endl;
    return 1;
}

int CQVIbisSetting::ReadFile(wxInputStream& stream)
{
    Reset();
    wxCLocaleTextInputStream in(stream, wxT(" \t"));
    while (stream.IsOk() && !stream.Eof()) {
        const std::string line = in.ReadLineBytes();
        if (settingstext::IsKeyword(line, KEY_END))
            return 1;
        if (settingstext::IsKeyword(line, KEY_TRANSMITTER)) {
            m_transmitter_kind = SecondFieldInt(line);
        } else if (settingstext::IsKeyword(line, KEY_JACKS)) {
            m_jacks_enabled = static_cast<unsigned int>(SecondFieldInt(line));
        } else if (settingstext::IsKeyword(line, KEY_CAL_DATA)) {
            std::vector<double> values;
            values.reserve(VALUES_PER_JACK);
            FieldReader fields(line);
            std::string_view field;
            fields.Next(field); // the key field
            while (values.size() < static_cast<std::size_t>(VALUES_PER_JACK) && fields.Next(field))
                values.push_back(wxCLocaleTextInputStream::String2Double(field, '.'));
            values.resize(VALUES_PER_JACK, 0.0);
            m_cal_data.push_back(std::move(values));
        } else if (settingstext::IsKeyword(line, KEY_SENSITIVITY)) {
            m_activity_sensitivity = SecondFieldInt(line);
        }
    }
    // A section cut short: one list per jack.
    m_cal_data.resize(NUM_JACKS, std::vector<double>(VALUES_PER_JACK, 0.0));
    return 1;
}

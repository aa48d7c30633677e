#include "devices/CQVIbisSetting.h"

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"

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

// Walks the pieces of a line split at every ':'. Empty pieces between two colons count; an empty
// piece after the last colon does not. Pieces are produced one at a time, so a line with a great
// many colons costs nothing beyond the pieces actually taken.
class PieceReader
{
public:
    explicit PieceReader(std::string_view line) : m_line(line) {}

    bool Next(std::string_view& piece)
    {
        if (m_done)
            return false;
        const std::size_t colon = m_line.find(':', m_pos);
        if (colon == std::string_view::npos) {
            m_done = true;
            piece = m_line.substr(m_pos);
            // The piece after the last colon counts only when it is not empty (or when the line
            // holds no colon at all, where it is the whole line).
            return !piece.empty() || !m_seen_colon;
        }
        m_seen_colon = true;
        piece = m_line.substr(m_pos, colon - m_pos);
        m_pos = colon + 1;
        return true;
    }

private:
    std::string_view m_line;
    std::size_t m_pos = 0;
    bool m_done = false;
    bool m_seen_colon = false;
};

bool Contains(const std::string& line, const char* key)
{
    return line.find(key) != std::string::npos;
}

// The integer of the piece after the key piece (0 when there is none or it holds no number).
int SecondPieceInt(const std::string& line)
{
    PieceReader pieces(line);
    std::string_view piece;
    if (!pieces.Next(piece) || !pieces.Next(piece))
        return 0;
    return numtext::ParseLeadingInt(piece);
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
        if (Contains(line, KEY_END))
            return 1;
        if (Contains(line, KEY_TRANSMITTER)) {
            m_transmitter_kind = SecondPieceInt(line);
        } else if (Contains(line, KEY_JACKS)) {
            m_jacks_enabled = static_cast<unsigned int>(SecondPieceInt(line));
        } else if (Contains(line, KEY_CAL_DATA)) {
            std::vector<double> values;
            values.reserve(VALUES_PER_JACK);
            PieceReader pieces(line);
            std::string_view piece;
            pieces.Next(piece); // the key piece
            while (values.size() < static_cast<std::size_t>(VALUES_PER_JACK) && pieces.Next(piece))
                values.push_back(wxCLocaleTextInputStream::String2Double(piece, '.'));
            values.resize(VALUES_PER_JACK, 0.0);
            m_cal_data.push_back(std::move(values));
        } else if (Contains(line, KEY_SENSITIVITY)) {
            m_activity_sensitivity = SecondPieceInt(line);
        }
    }
    // A section cut short: one list per jack.
    m_cal_data.resize(NUM_JACKS, std::vector<double>(VALUES_PER_JACK, 0.0));
    return 1;
}

/*
 * Turns an occlusion record into a keyword text file and back. The reader walks the file line by
 * line, and two flags, one for each point block, decide whether a line is a colon-separated pair
 * or a header line recognised by its keyword. The writer puts out the same keywords, so a keyword
 * or separator changed on one side must be changed on the other too. Header texts may contain the
 * separator themselves and are therefore cut out of the whole line, while numbers are taken from
 * the split fields.
 */
#include "model/COcclusionData.h"

#include "common/CLocaleTextStream.h"
#include "common/SafeSave.h"
#include "common/SharedConstants.h"
#include "model/SectionText.h"

#include <algorithm>

#include <wx/filename.h>
#include <wx/wfstream.h>

namespace {

// Appends the point of a block line when both of its values are complete numbers.
void AddPoint(const std::vector<wxString>& p, std::vector<double>& first, std::vector<double>& second)
{
    // Both fields are checked before either is stored, so the two lists grow together and index i
    // stays one point. Fields after the second are ignored.
    if (p.size() < 2 || !sectiontext::IsCompleteNumber(p[0]) || !sectiontext::IsCompleteNumber(p[1]))
        return;
    first.push_back(sectiontext::ToDouble(p[0]));
    second.push_back(sectiontext::ToDouble(p[1]));
}

// The text of a head line "  KEY: text: " as the writer put it in: what stands between the
// blank after the key's colon and the closing ": ". A text may hold colons of its own.
wxString HeadLineText(const wxString& line, const wxString& key)
{
    // For "  ESPVR: a:b: " the key is found at 2, begin moves from 7 past the colon and the blank
    // to 9, and "a:b: " loses its closing ": " to give "a:b".
    const int at = line.Find(key);
    if (at == wxNOT_FOUND)
        return wxString();
    size_t begin = static_cast<size_t>(at) + key.length();
    if (begin < line.length() && line[begin] == ':')
        ++begin;
    if (begin < line.length() && line[begin] == ' ')
        ++begin;
    wxString text = line.Mid(begin);
    // Only one closing separator is removed, with or without its blank, so colons inside the text
    // survive.
    if (text.EndsWith(wxT(": ")))
        text.RemoveLast(2);
    else if (text.EndsWith(wxT(":")))
        text.RemoveLast();
    return text;
}

} // namespace

void COcclusionData::Reset()
{
    m_espvr = wxT("V");
    m_edpvr = wxT("V");
    m_raw_x.clear();
    m_raw_y.clear();
    m_average_x.clear();
    m_average_y.clear();
    m_v0_intercept = INVALID_VALUE;
    m_esv_max = INVALID_VALUE;
    m_edv_max = INVALID_VALUE;
}

bool COcclusionData::ReadFile(const wxString& path)
{
    // The name is set before the file is opened, so it changes even when opening fails; the other
    // members are then left as they were.
    m_name = wxFileName(path).GetName();
    wxFFileInputStream file(path, wxT("rb"));
    if (!file.IsOk())
        return false;
    // Values whose lines are absent from the file end up at their reset defaults instead of
    // keeping those of an earlier read.
    Reset();
    wxCLocaleTextInputStream text(file, wxT(" \t"));
    bool inRaw = false;
    bool inAverage = false;
    bool hasEspvr = false;
    bool hasEdpvr = false;
    wxString line;
    while (sectiontext::ReadLine(text, line)) {
        bool settingEnds = false;
        if (sectiontext::IsKeyword(line, wxT("END_PVLOOP_OCCULUSION_SETTING")))
            settingEnds = true;
        // The end lines clear their flag before the line is dispatched, so they are not handled as
        // points.
        if (sectiontext::IsKeyword(line, wxT("END_PVLOOP_RAW_OCCULUSION_DATA")))
            inRaw = false;
        if (sectiontext::IsKeyword(line, wxT("END_PVLOOP_AVERAGE_OCCULUSION_DATA")))
            inAverage = false;
        const std::vector<wxString> p = sectiontext::Split(line, wxT(":"));
        const wxString next = p.size() > 1 ? p[1] : wxString();
        // Inside a block no header keyword is tested. As a block can begin only outside the other,
        // the two flags are never set together.
        if (inRaw) {
            AddPoint(p, m_raw_x, m_raw_y);
        } else if (inAverage) {
            AddPoint(p, m_average_x, m_average_y);
        } else if (sectiontext::IsKeyword(line, wxT("ED_ES_DSPL_STR"))) {
            // This branch precedes the V0_intercept test, which matches anywhere in a line, so a
            // display text mentioning that word is still stored as text.
            m_display_text = sectiontext::Replace(HeadLineText(line, wxT("ED_ES_DSPL_STR")), wxT("^"), wxT("\n"));
            hasEdpvr = true;
        } else if (sectiontext::IsKeyword(line, wxT("ESPVR"))) {
            m_espvr = HeadLineText(line, wxT("ESPVR"));
            hasEspvr = true;
        } else if (sectiontext::IsKeyword(line, wxT("EDPVR"))) {
            m_edpvr = HeadLineText(line, wxT("EDPVR"));
            hasEdpvr = true;
        } else if (line.Contains(wxT("V0_intercept"))) {
            m_v0_intercept = sectiontext::ToDouble(next);
        } else if (sectiontext::IsKeyword(line, wxT("ESV_MAX_VALUE"))) {
            m_esv_max = sectiontext::ToDouble(next);
        } else if (sectiontext::IsKeyword(line, wxT("EDV_MAX_VALUE"))) {
            m_edv_max = sectiontext::ToDouble(next);
        } else if (sectiontext::IsKeyword(line, wxT("BEGIN_PVLOOP_RAW_OCCULUSION_DATA"))) {
            inRaw = true;
        } else if (sectiontext::IsKeyword(line, wxT("BEGIN_PVLOOP_AVERAGE_OCCULUSION_DATA"))) {
            inAverage = true;
        }
        // Leaves only after the line has been dispatched; whatever follows the end of the setting
        // is not read.
        if (settingEnds)
            break;
    }
    return hasEspvr && hasEdpvr;
}

bool COcclusionData::WriteFile(const wxString& path) const
{
    return SafeSaveFile(path, [this](wxOutputStream& out) {
        wxCLocaleTextOutputStream text(out);
        const auto points = [&text](const std::vector<double>& pressures, const std::vector<double>& volumes) {
            // With lists of unequal length only complete pairs are written: 5 pressures and 4
            // volumes give 4 lines.
            const size_t n = std::min(pressures.size(), volumes.size());
            for (size_t i = 0; i < n; ++i)
                text << pressures[i] << ":" << volumes[i] << "\n";
        };
        text << "BEGIN_PVLOOP_OCCULUSION_SETTING\n";
        text << "  ESPVR: " << m_espvr << ": \n";
        text << "  EDPVR: " << m_edpvr << ": \n";
        text << "  V0_intercept: " << m_v0_intercept << ": \n";
        text << "  ESV_MAX_VALUE: " << m_esv_max << ": \n";
        text << "  EDV_MAX_VALUE: " << m_edv_max << ": \n";
        wxString display = m_display_text;
        // The pair must go first: "a\r\nb" becomes "a^b", whereas replacing the single characters
        // first would give "a^^b" and read back with an extra empty line.
        display.Replace(wxT("\r\n"), wxT("^"));
        display.Replace(wxT("\n"), wxT("^"));
        display.Replace(wxT("\r"), wxT("^"));
        text << "  ED_ES_DSPL_STR: " << display << ": \n";
        text << "BEGIN_PVLOOP_RAW_OCCULUSION_DATA\n";
        points(m_raw_x, m_raw_y);
        text << "END_PVLOOP_RAW_OCCULUSION_DATA\n";
        text << "BEGIN_PVLOOP_AVERAGE_OCCULUSION_DATA\n";
        points(m_average_x, m_average_y);
        text << "END_PVLOOP_AVERAGE_OCCULUSION_DATA\n";
        text << "END_PVLOOP_OCCULUSION_SETTING\n";
        return true;
    });
}

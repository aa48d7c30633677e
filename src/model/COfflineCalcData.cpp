/*
 * Turns the settings of an offline analysis into a keyword-led text block and back. WriteHeader
 * puts the column bits, reserved number and type on one colon-separated head line, then a section
 * for each list that has entries; ReadHeader clears the record first, so a list without a section
 * comes back empty. Selections travel as a count plus 32-bit words. The template functions wrap
 * this pair around a file, and positions and keywords must change in writer and reader together.
 */
#include "model/COfflineCalcData.h"

#include "common/CLocaleTextStream.h"
#include "common/SafeSave.h"
#include "model/SectionText.h"

#include <wx/filename.h>
#include <wx/wfstream.h>

namespace {

// Packs 32 column bits into word k, the lowest column in bit 0. Column 37 lies in word 1 as bit 5
// and adds 32 to it; k must stay within 0 to 3, since test throws beyond bit 127.
std::uint32_t ColumnWord(const std::bitset<128>& bits, int k)
{
    std::uint32_t word = 0;
    for (int i = 0; i < 32; ++i)
        if (bits.test(static_cast<size_t>(32 * k + i)))
            word |= (1u << i);
    return word;
}

void WriteSelection(wxCLocaleTextOutputStream& text, const char* key, const std::vector<bool>& selection)
{
    const size_t n = selection.size();
    text << key << ", " << static_cast<unsigned int>(n) << ", ";
    // Writes n / 32 + 1 words, so a length that is a multiple of 32 gets a closing word of 0: 40
    // entries give two words, and so do 32. The inner bound on n keeps the last word from reading
    // past the end.
    for (size_t j = 0; j < n / 32 + 1; ++j) {
        std::uint32_t word = 0;
        for (size_t i = 0; i < 32 && 32 * j + i < n; ++i)
            if (selection[32 * j + i])
                word |= (1u << i);
        text << word << ", ";
    }
    text << "\n";
}

// Fills the selection from the pieces after the keyword: the count, then the bit words. The
// count is bounded by the words present, so a large count in a damaged file reserves nothing.
void ReadSelection(const std::vector<wxString>& p, std::vector<bool>& selection)
{
    const unsigned long long n = p.size() > 1 ? sectiontext::ToUInt(sectiontext::TrimLeft(p[1])) : 0;
    // The first two pieces are the keyword and the count. With five pieces, words is 3 and the
    // bound 96: a count of 40 gives 40 entries, a count of 1000 gives 96.
    const unsigned long long words = p.size() > 2 ? p.size() - 2 : 0;
    selection.assign(static_cast<size_t>(std::min<unsigned long long>(n, words * 32)), false);
    size_t filled = 0;
    for (size_t k = 2; k < p.size() && filled < selection.size(); ++k) {
        const std::uint32_t word = sectiontext::ToUInt(sectiontext::TrimLeft(p[k]));
        for (int i = 0; i < 32 && filled < selection.size(); ++i)
            selection[filled++] = (word >> i) & 1u;
    }
    // Entries for which no word came stay false; the count decides the length up to the bound.
}

} // namespace

void COfflineCalcData::Reset()
{
    m_columns.set();
    m_channels.clear();
    m_params.clear();
    m_texts.clear();
    m_group_selection.clear();
    m_sweep_selection.clear();
    m_reserved = 0;
    m_analysis_type = 0;
}

int COfflineCalcData::WriteHeader(wxOutputStream& out) const
{
    wxCLocaleTextOutputStream text(out);
    // Word 0 comes first, then the reserved number and the type, and only then words 1 to 3;
    // ReadHeader picks them by these positions.
    text << "    BEGIN_OFFLINE_CALCULATION_DATA: " << ColumnWord(m_columns, 0) << ": " << m_reserved << ": "
         << static_cast<int>(m_analysis_type) << ": " << ColumnWord(m_columns, 1) << ": "
         << ColumnWord(m_columns, 2) << ": " << ColumnWord(m_columns, 3) << ": " << ": \n";
    if (!m_channels.empty()) {
        text << "OFFLINE_CALCULATION_CH_VCTR, ";
        for (std::int32_t ch : m_channels)
            text << static_cast<int>(ch) << ", ";
        text << "\n";
    }
    if (!m_params.empty()) {
        text << "OFFLINE_CALCULATION_PARAM_DOUBLE_VCTR, ";
        for (double p : m_params)
            text << p << ", ";
        text << "\n";
    }
    if (!m_texts.empty()) {
        text << "BEGIN_OFFLINE_CALCULATION_PARAM_STRING_VCTR\n";
        // Each text must fill exactly one line, because ReadHeader takes every line of the section
        // as one entry.
        for (const wxString& t : m_texts)
            text << sectiontext::Replace(t, wxT("\n"), wxT("^")) << "\n";
        text << "END_OFFLINE_CALCULATION_PARAM_STRING_VCTR\n";
    }
    if (!m_sweep_selection.empty())
        WriteSelection(text, "BEGIN_OFFLINE_CALCULATION_SWEEP_SELECTION_VCTR", m_sweep_selection);
    if (!m_group_selection.empty())
        WriteSelection(text, "BEGIN_OFFLINE_CALCULATION_GROUP_SELECTION_VCTR", m_group_selection);
    text << "END_OFFLINE_CALCULATION_DATA \n";
    return 1;
}

bool COfflineCalcData::ReadHeader(wxInputStream& in)
{
    Reset();
    // Must follow Reset, which sets 0, a valid type; -1 then remains when no head line comes or
    // its type does not parse.
    m_analysis_type = -1;
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    wxString line;
    bool found = false;
    while (sectiontext::ReadLine(text, line))
        if (sectiontext::IsKeyword(line, wxT("BEGIN_OFFLINE_CALCULATION_DATA"))) {
            found = true;
            break;
        }
    if (!found)
        return false;

    const std::vector<wxString> head = sectiontext::Split(line, wxT(":"));
    // Pieces missing from a short head line read as 0, so their columns end up cleared although
    // Reset had set them.
    const auto word = [&head](size_t i) -> std::uint32_t {
        return i < head.size() ? sectiontext::ToUInt(sectiontext::TrimLeft(head[i])) : 0u;
    };
    const std::uint32_t w[4] = {word(1), word(4), word(5), word(6)};
    m_reserved = word(2);
    int type = 0;
    if (head.size() > 3 && sectiontext::ParseWholeInt(head[3], type))
        m_analysis_type = type;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 32; ++i)
            m_columns.set(static_cast<size_t>(32 * k + i), (w[k] >> i) & 1u);

    while (sectiontext::ReadLine(text, line)) {
        if (sectiontext::IsKeyword(line, wxT("END_OFFLINE_CALCULATION_DATA")))
            return true;
        const std::vector<wxString> p = sectiontext::Split(line, wxT(","));
        int value = 0;
        // A piece that does not parse is left out, not stored as 0, so the entries after it move
        // up.
        if (sectiontext::IsKeyword(line, wxT("OFFLINE_CALCULATION_CH_VCTR")))
            for (size_t i = 1; i < p.size(); ++i)
                if (sectiontext::ParseWholeInt(p[i], value))
                    m_channels.push_back(value);
        if (sectiontext::IsKeyword(line, wxT("OFFLINE_CALCULATION_PARAM_DOUBLE_VCTR")))
            for (size_t i = 1; i < p.size(); ++i)
                if (sectiontext::IsStoredNumber(p[i]))
                    m_params.push_back(sectiontext::ToDouble(p[i]));
        if (sectiontext::IsKeyword(line, wxT("BEGIN_OFFLINE_CALCULATION_PARAM_STRING_VCTR"))) {
            wxString t;
            while (sectiontext::ReadLine(text, t)) {
                if (sectiontext::IsKeyword(t, wxT("END_OFFLINE_CALCULATION_PARAM_STRING_VCTR")))
                    break;
                m_texts.push_back(sectiontext::Replace(t, wxT("^"), wxT("\n")));
            }
        }
        if (sectiontext::IsKeyword(line, wxT("BEGIN_OFFLINE_CALCULATION_SWEEP_SELECTION_VCTR")))
            ReadSelection(p, m_sweep_selection);
        if (sectiontext::IsKeyword(line, wxT("BEGIN_OFFLINE_CALCULATION_GROUP_SELECTION_VCTR")))
            ReadSelection(p, m_group_selection);
    }
    return true;
}

bool WriteAnalysisTemplate(const wxString& path, const COfflineCalcData& record)
{
    return SafeSaveFile(path, [&record](wxOutputStream& out) {
        // WriteHeader returns 1 whatever happens to the stream, so success is taken from the
        // stream's own state.
        record.WriteHeader(out);
        return out.IsOk();
    });
}

bool ReadAnalysisTemplate(const wxString& path, COfflineCalcData& record)
{
    // A folder opens but never reads; it holds no record.
    if (!wxFileName::FileExists(path))
        return false;
    wxFFileInputStream in(path, wxT("rb"));
    if (!in.IsOk())
        return false;
    // The record is changed only from here on; the earlier exits leave it as the caller passed it.
    return record.ReadHeader(in);
}

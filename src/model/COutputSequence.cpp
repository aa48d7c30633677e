/*
 * Stores an output sequence as a short text block and reads it back, and works out what one step's
 * message does to the digital outputs. Reading fills a copy and assigns it only once a states line
 * was seen. The message's two bit words, on and keep, decide together whether and how an output
 * byte changes.
 */
#include "model/COutputSequence.h"

#include "common/CLocaleTextStream.h"
#include "model/SectionText.h"

#include <algorithm>

int COutputSequence::WriteSequence(wxCLocaleTextOutputStream& out) const
{
    out << "BEGIN_SEQUENCE:" << m_name << "\n";
    out << "\tREPEAT:" << m_repeat << "\n";
    out << "\tSTATES:";
    for (int id : m_state_ids)
        out << id << ", ";
    out << "\n" << "END_SEQUENCE\n";
    return 1;
}

int COutputSequence::ReadSequence(wxInputStream& in)
{
    if (!in.IsOk())
        return 0;
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    // Starts from the present values, so a block without a REPEAT line keeps the old repeat count.
    COutputSequence read(*this);
    bool hasStates = false;
    wxString line;
    while (sectiontext::ReadLine(text, line)) {
        const std::vector<wxString> p = sectiontext::Split(line, wxT(":;,"));
        // Keywords lead their lines; a sequence name may hold any of them.
        const auto is = [&line](const wxChar* keyword) { return sectiontext::IsKeyword(line, keyword); };
        if (is(wxT("END_ALL_SEQUENCES")))
            return 0;
        if (is(wxT("BEGIN_SEQUENCE"))) {
            // The name is the whole rest of the line: it may hold any separator.
            const int colon = line.Find(wxT(':'));
            read.m_name = colon == wxNOT_FOUND ? wxString() : line.Mid(static_cast<size_t>(colon) + 1);
        } else if (is(wxT("REPEAT"))) {
            read.m_repeat = p.size() > 1 ? sectiontext::ToInt(p[1]) : 0;
        } else if (is(wxT("STATES"))) {
            read.m_state_ids.clear();
            int id = 0;
            for (size_t i = 1; i < p.size(); ++i)
                if (sectiontext::ParseWholeInt(p[i], id))
                    read.m_state_ids.push_back(id);
            hasStates = true;
        } else if (is(wxT("END_SEQUENCE"))) {
            break;
        }
    }
    if (!hasStates)
        return 0;
    *this = read;
    return 1;
}

void CSequenceMessage::Reset()
{
    m_dout_on.reset();
    // All keep bits set is the neutral state, since a cleared bit would switch its output off.
    m_dout_keep.set();
    m_stim_requests.fill(0);
    m_mark_text.clear();
    m_message_text.clear();
    m_mark_ch = -2;
    m_has_message = 0;
    m_outputs_changed = false;
}

bool CSequenceMessage::ChangesOutputs() const
{
    return m_dout_on.any() || !m_dout_keep.all();
}

std::uint8_t CSequenceMessage::NextDoutValue(std::uint8_t current, int shift) const
{
    if (!ChangesOutputs())
        return current;
    const auto on = static_cast<std::uint32_t>(m_dout_on.to_ulong());
    const auto keep = static_cast<std::uint32_t>(m_dout_keep.to_ulong());
    // Shifting by a negative amount or by 32 and more is undefined, hence the clamp.
    const unsigned s = static_cast<unsigned>(std::clamp(shift, 0, 31));
    // Keep is applied last, so a cleared keep bit wins over a set on bit. With shift 8, current 5,
    // on bit 9 set and keep bit 8 cleared, (5 | 2) & 0xFE gives 6.
    return static_cast<std::uint8_t>(((current | (on >> s)) & (keep >> s)) & 0xFF);
}

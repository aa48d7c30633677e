// Output states, output sequences and the message one step of a running sequence sends to the
// devices. The states and sequences are stored in the output-sequence text.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

class wxCLocaleTextOutputStream;

// One output action. Kinds: 0 … 31 set request bit `m_value` of stimulator output `m_kind`;
// 32 general (0 record, 1 stop, 2 send the message so far); 33 / 34 digital outputs on / off
// (0 all, k output k − 1); 35 mark; 36 message; 37 … 40 wait `m_value` ms, s, min, h; 41 sound;
// 42 application.
class COutputState
{
public:
    COutputState() = default;
    virtual ~COutputState() = default;
    COutputState(const COutputState&) = default;
    COutputState& operator=(const COutputState&) = default;

    bool IsValid() const { return m_kind >= 0 && m_value >= 0; }
    int GetId() const { return m_kind * 1000 + m_value; }

    bool operator==(const COutputState& other) const
    {
        return m_name == other.m_name && m_text == other.m_text && m_mark_ch == other.m_mark_ch &&
               m_value == other.m_value && m_kind == other.m_kind;
    }

    wxString m_name;
    // Mark text, message text, sound file name or program path, by kind.
    wxString m_text;
    // -2 no mark, -1 a mark on all channels, 0 and above a mark on that channel.
    int m_mark_ch = -2;
    int m_value = 0;
    int m_kind = -1;
};

class COutputSequence
{
public:
    COutputSequence() = default;
    virtual ~COutputSequence() = default;
    COutputSequence(const COutputSequence&) = default;
    COutputSequence& operator=(const COutputSequence&) = default;

    // Appends the sequence block; 1.
    int WriteSequence(wxCLocaleTextOutputStream& out) const;
    // Reads one sequence block: 1 when a states line was read; 0 at "END_ALL_SEQUENCES", for a
    // block without a states line or a stream that is not usable (the sequence is then
    // unchanged).
    int ReadSequence(wxInputStream& in);

    bool operator==(const COutputSequence& other) const
    {
        return m_state_ids == other.m_state_ids && m_repeat == other.m_repeat && m_name == other.m_name;
    }

    std::vector<int> m_state_ids;
    // Number of runs; 0 repeats continuously.
    int m_repeat = 1;
    wxString m_name;
};

class CSequenceMessage
{
public:
    CSequenceMessage() = default;
    virtual ~CSequenceMessage() = default;
    CSequenceMessage(const CSequenceMessage&) = default;
    CSequenceMessage& operator=(const CSequenceMessage&) = default;

    void Reset();

    // Whether the step touches the digital outputs: an output switched on, or a keep bit cleared.
    bool ChangesOutputs() const;
    // The digital-output byte of a unit whose outputs start at bit `shift` of the words, after
    // this step: (current | on >> shift) & (keep >> shift), kept to 8 bits; the current byte when
    // the step leaves the outputs alone.
    std::uint8_t NextDoutValue(std::uint8_t current, int shift) const;

    // Digital outputs to switch on (bit k: output k) and to keep (a cleared bit switches that
    // output off).
    std::bitset<32> m_dout_on;
    std::bitset<32> m_dout_keep;
    // One request word per stimulator output.
    std::array<std::uint32_t, 32> m_stim_requests{};
    wxString m_mark_text;
    wxString m_message_text;
    int m_mark_ch = -2;
    int m_has_message = 0;
    bool m_outputs_changed = false;
};

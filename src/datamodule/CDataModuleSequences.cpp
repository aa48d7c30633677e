// Output states and sequences: the default state table, the sequence file, the runner that steps
// the running sequence from the recording thread, and the stimulator start and stop requests.
#include "datamodule/CDataModule.h"

#include "common/CLocaleTextStream.h"
#include "common/Events.h"
#include "common/TraceLog.h"
#include "model/SectionText.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <wx/filename.h>
#include <wx/intl.h>

namespace {

constexpr int STATE_KIND_STIM_LAST = 31;
constexpr int STATE_KIND_CONTROL = 32;
constexpr int STATE_KIND_DOUT_ON = 33;
constexpr int STATE_KIND_DOUT_OFF = 34;
constexpr int STATE_KIND_MARK = 35;
constexpr int STATE_KIND_MESSAGE = 36;
constexpr int STATE_KIND_WAIT_MS = 37;
constexpr int STATE_KIND_WAIT_H = 40;
constexpr int STATE_KIND_SOUND = 41;
constexpr int STATE_KIND_PROGRAM = 42;
// State indexes stay below this: an index of 1000 or more would alias a state of the next kind.
constexpr int STATE_INDEX_LIMIT = 1000;

COutputState MakeState(int kind, int index, const wxString& label, const wxString& text, int mark_ch)
{
    COutputState state;
    state.m_kind = kind;
    state.m_value = index;
    state.m_name = label;
    state.m_text = text;
    state.m_mark_ch = mark_ch;
    return state;
}

// The stimulator command codes with their untranslated parameter names ("Inc. " / "Dec. " pairs).
struct StimCommandPair
{
    int inc_code;
    const char* parameter;
};

const StimCommandPair STIM_COMMAND_PAIRS[] = {
    {2, "Pulse Amplitude"},  {4, "Start Amplitude"},      {6, "Stop Amplitude"},
    {8, "Holding Potential"}, {12, "Num Steps"},          {14, "Num Pulses"},
    {16, "Step Width"},      {18, "Pulse Width"},         {20, "Frequency"},
    {22, "Inter Step Duration"}, {24, "InterTrain Duration"}, {26, "Num Trains"},
};

// A name resolved to an absolute, normalised path when it names an existing file.
bool ExistingFile(const wxString& path, wxString& absolute)
{
    if (path.empty() || !wxFileExists(path))
        return false;
    wxFileName name(path);
    name.MakeAbsolute();
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    absolute = name.GetFullPath();
    return true;
}

// A file name inside a folder; nothing when the folder is not known.
bool ExistingFileIn(const wxString& folder, const wxString& name, wxString& absolute)
{
    if (folder.empty() || name.empty())
        return false;
    wxString path = folder;
    if (!wxFileName::IsPathSeparator(path.Last()))
        path += wxFILE_SEP_PATH;
    return ExistingFile(path + name, absolute);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Default state table

void CDataModule::FillDefaultStates()
{
    const int no_mark = -2;
    for (int on_off = 0; on_off < 2; ++on_off) {
        const int kind = on_off == 0 ? STATE_KIND_DOUT_ON : STATE_KIND_DOUT_OFF;
        const wxString word = on_off == 0 ? _("On") : _("Off");
        const wxString all = wxString::Format(_("All %s"), word);
        m_states[kind * 1000] = MakeState(kind, 0, all, all, no_mark);
        for (int n = 0; n < 32; ++n) {
            const wxString label = wxString::Format(_("D%d %s"), n, word);
            m_states[kind * 1000 + n + 1] = MakeState(kind, n + 1, label, label, no_mark);
        }
    }
    const wxString stop = _("Stop Recording");
    const wxString update = _("Update");
    m_states[32001] = MakeState(STATE_KIND_CONTROL, 1, stop, stop, no_mark);
    m_states[32002] = MakeState(STATE_KIND_CONTROL, 2, update, update, no_mark);

    std::map<int, wxString> commands;
    commands[0] = _("Fire");
    commands[1] = _("Stop");
    for (const StimCommandPair& pair : STIM_COMMAND_PAIRS) {
        const wxString parameter = wxGetTranslation(wxString::FromUTF8(pair.parameter));
        commands[pair.inc_code] = _("Inc. ") + wxT(" ") + parameter;
        commands[pair.inc_code + 1] = _("Dec. ") + wxT(" ") + parameter;
    }
    for (int output = 0; output <= STATE_KIND_STIM_LAST; ++output)
        for (const auto& [code, label] : commands)
            m_states[output * 1000 + code] = MakeState(output, code, label, label, no_mark);

    for (int i = 0; i < 32; ++i) {
        const wxString label = wxString::Format(wxT("%s %d"), _("Message"), i + 1);
        m_states[STATE_KIND_MESSAGE * 1000 + i] = MakeState(STATE_KIND_MESSAGE, i, label, label, no_mark);
    }
    for (int i = 0; i < 16; ++i) {
        const wxString sound = _("Sound");
        m_states[STATE_KIND_SOUND * 1000 + i] =
            MakeState(STATE_KIND_SOUND, i, wxString::Format(wxT("%s %d"), sound, i + 1),
                      wxString::Format(wxT("%s%d.wav"), sound, i + 1), no_mark);
        const wxString program = _("Application");
        m_states[STATE_KIND_PROGRAM * 1000 + i] =
            MakeState(STATE_KIND_PROGRAM, i, wxString::Format(wxT("%s %d"), program, i + 1),
                      wxString::Format(wxT("%s%d.exe"), program, i + 1), no_mark);
    }
    for (int i = 0; i < 32; ++i) {
        const wxString label = wxString::Format(wxT("%s %d"), _("Mark"), i + 1);
        m_states[STATE_KIND_MARK * 1000 + i] = MakeState(STATE_KIND_MARK, i, label, label, -1);
    }
}

// ---------------------------------------------------------------------------------------------
// Sequence file

int CDataModule::WriteSequenceFile(wxOutputStream& out)
{
    if (!out.IsOk())
        return 28;
    // Every name is one field of one line: a line break cannot be stored, and the file is not
    // written at all.
    for (const auto& [id, state] : m_states)
        if (sectiontext::HasLineBreak(state.m_name) || sectiontext::HasLineBreak(state.m_text))
            return 28;
    for (const COutputSequence& sequence : m_sequences)
        if (sectiontext::HasLineBreak(sequence.m_name))
            return 28;
    for (const CEvent& event : m_events)
        if (sectiontext::HasLineBreak(event.m_name))
            return 28;
    for (const wxString& mark : m_preset_marks)
        if (sectiontext::HasLineBreak(mark))
            return 28;
    {
        wxCLocaleTextOutputStream text(out);
        text << "VERSION:\t4\n" << "BEGIN_STATES\n";
        for (const auto& [id, state] : m_states)
            text << state.m_kind << ",\t" << state.m_value << ",\t" << sectiontext::EscapeField(state.m_name, wxT(",;"))
                 << ",\t" << sectiontext::EscapeField(state.m_text, wxT(",;")) << ",\t" << state.m_mark_ch << "\n";
        text << "END_STATES\n";
        for (const COutputSequence& sequence : m_sequences)
            sequence.WriteSequence(text);
        text << "END_ALL_SEQUENCES\n";
        WritePresetMarks(text, m_preset_marks);
        text << "BEGIN_EVENT_VECTOR\n";
        for (const CEvent& event : m_events)
            event.WriteEvent(text);
        text << "END_EVENT_VECTOR\n" << "END_FILE\n";
    }
    m_changed_parts.reset(2);
    return out.IsOk() ? 0 : 28;
}

int CDataModule::ReadStates(wxInputStream& in, bool skip_to_begin)
{
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    wxString line;
    if (skip_to_begin)
        while (sectiontext::ReadLine(text, line))
            if (sectiontext::IsKeyword(line, wxT("BEGIN_STATES")))
                break;
    while (sectiontext::ReadLine(text, line)) {
        // A state's name or text may hold the keyword; a state line starts with its kind.
        if (sectiontext::IsKeyword(line, wxT("END_STATES")))
            break;
        const std::vector<wxString> p = sectiontext::SplitFields(line, wxT(",;"));
        if (p.size() < 2)
            continue;
        const auto field = [&p](size_t i) { return i < p.size() ? p[i] : wxString(); };
        COutputState state;
        state.m_kind = sectiontext::ToInt(field(0));
        state.m_value = sectiontext::ToInt(field(1));
        // The name and the text keep their own blanks; only the writer's tab before them goes.
        state.m_name = sectiontext::DropWrittenBlank(field(2));
        state.m_text = sectiontext::DropWrittenBlank(field(3));
        state.m_mark_ch = p.size() > 4 ? sectiontext::ToInt(field(4)) : -2;
        // An index of 1000 or more would stand for a state of another kind, and a kind whose id
        // does not fit an int has no id at all.
        if (!state.IsValid() || state.m_value >= STATE_INDEX_LIMIT || state.m_kind > INT_MAX / 1000 - 1)
            continue;
        // A request bit beyond the output's word, or a digital output beyond 32, names nothing.
        if (state.m_kind <= STATE_KIND_STIM_LAST && state.m_value > 31)
            continue;
        if ((state.m_kind == STATE_KIND_DOUT_ON || state.m_kind == STATE_KIND_DOUT_OFF) && state.m_value > 32)
            continue;
        m_states[state.GetId()] = state;
    }
    return 0;
}

int CDataModule::ReadSequenceFile(wxInputStream& in)
{
    if (!in.IsOk())
        return 29;
    ReadStates(in, true);
    m_sequences.clear();
    for (;;) {
        COutputSequence sequence;
        if (sequence.ReadSequence(in) == 0)
            break;
        m_sequences.push_back(sequence);
    }
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    m_preset_marks.clear();
    ReadPresetMarks(text, m_preset_marks);
    m_events.clear();
    wxString line;
    bool begun = false;
    while (sectiontext::ReadLine(text, line)) {
        // An event line starts with its own keyword: a name that holds the end word ends nothing.
        if (sectiontext::IsKeyword(line, wxT("END_EVENT_VECTOR")))
            break;
        if (!begun) {
            begun = sectiontext::IsKeyword(line, wxT("BEGIN_EVENT_VECTOR"));
            continue;
        }
        CEvent event;
        if (event.ReadEventFromString(line))
            m_events.push_back(event);
    }
    m_changed_parts.reset(2);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Choosing sequences, states and stimulator requests (GUI thread)

int CDataModule::SetCurrentSequence(wxString& label, int index)
{
    if (index >= 0) {
        if (index >= static_cast<int>(m_sequences.size()))
            return 0;
        m_current_sequence = index;
        label = m_sequences[static_cast<size_t>(index)].m_name;
        m_sequence_priority = 50;
    } else if (index == -2) {
        m_sequence_priority = 50;
    } else {
        label = _("Seq:Off");
        m_current_sequence = index;
        m_sequence_priority = -1;
    }
    m_sequence_step = 0;
    m_sequence_wait = 0.0;
    m_sequence_repeats = 0;
    m_sequence_point = -1;
    return 0;
}

wxString CDataModule::GetSequenceLabel(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_sequences.size()))
        return _("Seq:Off");
    return m_sequences[static_cast<size_t>(index)].m_name;
}

int CDataModule::SetStatesAndSequences(const std::map<int, COutputState>& states,
                                       const std::vector<COutputSequence>& sequences)
{
    if (states != m_states || sequences != m_sequences)
        SetFileChanged();
    m_states = states;
    m_sequences = sequences;
    // Only the document's module keeps the user's sequence file.
    OnSequencesChanged();
    return 0;
}

int CDataModule::GetStatesAndSequences(std::map<int, COutputState>& states, std::vector<COutputSequence>& sequences,
                                       int& current) const
{
    states = m_states;
    sequences = m_sequences;
    current = m_current_sequence;
    return 0;
}

void CDataModule::SetDacSettingsVector(std::vector<CDacChannelSettings>& settings, unsigned mask, bool flag)
{
    m_acquisition_settings.m_dac_settings = settings;
    SetFileChanged();
    m_acquisition_module.SetDacSettingsVector(settings);
    if (m_record.load() & RECORD_RUNNING) {
        // The flag first: the poll takes the mask, then the flag that goes with it.
        m_dac_start_flag = flag;
        m_dac_start_mask = mask;
    } else {
        m_acquisition_module.StartDacs(m_dac_start_mask.exchange(0), true, true);
    }
}

int CDataModule::StopDacs(unsigned mask)
{
    if (m_record.load() & RECORD_RUNNING)
        m_dac_stop_mask = mask;
    return 0;
}

void CDataModule::RequestEventSequence(int sequence, int priority, long point, long row)
{
    std::lock_guard<std::mutex> lock(m_event_slot_mutex);
    m_event_launches.push_back({sequence, priority, point, row});
}

bool CDataModule::GetNextSequenceToFire(CEventLaunch& launch)
{
    std::lock_guard<std::mutex> lock(m_event_slot_mutex);
    if (m_event_launches.empty())
        return false;
    launch = m_event_launches.front();
    m_event_launches.pop_front();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The runner (recording thread)

int CDataModule::PollOutputSequence(long new_rows)
{
    const unsigned start = m_dac_start_mask.exchange(0);
    const bool start_flag = m_dac_start_flag.exchange(false);
    if (start != 0)
        m_acquisition_module.StartDacs(start, start_flag, false);
    const unsigned stop = m_dac_stop_mask.exchange(0);
    if (stop != 0)
        m_acquisition_module.StopDacs(stop);

    const double speed = m_acquisition_settings.m_speed;
    const long rows = std::max(0L, new_rows);
    long passed = 0;
    int result = 0;
    // The rows up to `until` pass: the wait counts them down, and the running sequence steps once
    // when its wait is over.
    auto pass = [&](long until) {
        if (until > passed && speed > 0)
            m_sequence_wait -= static_cast<double>(until - passed) / speed;
        passed = std::max(passed, until);
        if (m_current_sequence >= 0 && m_sequence_wait <= 0)
            result = GetNextMessageFromSequence();
    };
    // Each launch comes after the rows up to and including the one that fired it.
    CEventLaunch launch;
    bool launched = false;
    while (GetNextSequenceToFire(launch)) {
        launched = true;
        const long until = launch.row < 0 ? rows : std::min(rows, launch.row + 1);
        if (until > passed)
            pass(until);
        if (launch.priority <= m_sequence_priority)
            continue;
        m_current_sequence = launch.sequence;
        m_sequence_step = 0;
        m_sequence_wait = 0.0;
        m_sequence_repeats = 0;
        m_sequence_point = launch.point;
        result = GetNextMessageFromSequence();
    }
    if (rows > passed || !launched)
        pass(rows);
    return result;
}

int CDataModule::GetNextMessageFromSequence()
{
    CSequenceMessage& message = m_sequence_message;
    message.Reset();
    if (m_current_sequence < 0 || m_current_sequence >= static_cast<int>(m_sequences.size())) {
        m_current_sequence = -1;
        m_sequence_step = 0;
        m_sequence_point = -1;
        return -4;
    }
    const COutputSequence& sequence = m_sequences[static_cast<size_t>(m_current_sequence)];
    const int count = static_cast<int>(sequence.m_state_ids.size());
    if (m_sequence_step >= count) {
        m_sequence_step = 0;
        if (sequence.m_repeat != 0 && ++m_sequence_repeats >= sequence.m_repeat) {
            m_current_sequence = -1;
            m_sequence_repeats = 0;
            m_sequence_point = -1;
            return -4;
        }
    }

    // Adds the message's mark to the block being recorded and to the displayed marks: on the
    // sample where an event-started sequence stands, otherwise on the newest sample.
    // The steps of one message stand on the sample where the sequence stood when it began; a
    // wait moves the sequence on for the next message.
    const long message_point = m_sequence_point.load();
    auto add_mark = [this, message_point](const wxString& text, int ch) {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        long point = message_point;
        long back = 0;
        if (m_online_block) {
            const long newest = m_online_block->GetNumPoints();
            if (point > newest)
                point = newest;
            if (point >= 0)
                back = newest - point;
            if (m_record.load() & RECORD_SAVE)
                m_online_block->AddOnlineMark(text, ch, point, true);
        } else if (!m_block_list.empty()) {
            CBlock& block = m_block_list.back();
            block.GetMarks().emplace_back(text, block.GetBlkIndex(), block.GetNumPoints(), ch, true);
        }
        m_mark_container.emplace_back(text, -1, static_cast<int>(std::floor(m_display_points) - back), ch, false);
    };

    bool stimulator_ran = false;
    bool wait_met = false;
    bool has_sound = false;
    wxString sound;
    std::vector<wxString> programs;
    while (m_sequence_step < count && !wait_met) {
        const int id = sequence.m_state_ids[static_cast<size_t>(m_sequence_step++)];
        // A negative id has no kind: it does nothing and the step goes on.
        if (id < 0)
            continue;
        COutputState state;
        if (const auto it = m_states.find(id); it != m_states.end())
            state = it->second;
        if (state.m_mark_ch >= -1) {
            message.m_mark_ch = state.m_mark_ch;
            message.m_mark_text += state.m_text;
        }
        const int kind = id / 1000;
        const int index = id % 1000;
        if (kind <= STATE_KIND_STIM_LAST) {
            // Only the 32 bits of the output's command word exist.
            if (index <= 31) {
                message.m_stim_requests[static_cast<size_t>(kind)] |= 1u << index;
                message.m_outputs_changed = true;
                stimulator_ran = true;
            }
            continue;
        }
        switch (kind) {
        case STATE_KIND_CONTROL:
            if (index == 0) {
                m_pending_flags |= RECORD_SAVE;
            } else if (index == 1) {
                m_pending_flags |= RECORD_STOP;
            } else if (index == 2) {
                if (message.m_outputs_changed)
                    m_acquisition_module.ChangeOutputSetting(message);
                if (message.m_mark_ch >= -1)
                    add_mark(message.m_mark_text, message.m_mark_ch);
                message.Reset();
            }
            break;
        case STATE_KIND_DOUT_ON:
            if (index == 0)
                message.m_dout_on.set();
            else if (index <= 32)
                message.m_dout_on.set(static_cast<size_t>(index - 1));
            else
                break;
            message.m_outputs_changed = true;
            break;
        case STATE_KIND_DOUT_OFF:
            if (index == 0)
                message.m_dout_keep.reset();
            else if (index <= 32)
                message.m_dout_keep.reset(static_cast<size_t>(index - 1));
            else
                break;
            message.m_outputs_changed = true;
            break;
        case STATE_KIND_MESSAGE:
            message.m_has_message = 1;
            message.m_message_text += state.m_text + wxT("\n");
            break;
        case STATE_KIND_WAIT_MS:
        case STATE_KIND_WAIT_MS + 1:
        case STATE_KIND_WAIT_MS + 2:
        case STATE_KIND_WAIT_H: {
            static const double SECONDS[] = {0.001, 1.0, 60.0, 3600.0};
            m_sequence_wait = index * SECONDS[kind - STATE_KIND_WAIT_MS];
            // An event-started sequence goes on from its own sample, the wait later.
            if (const long point = m_sequence_point.load(); point >= 0)
                m_sequence_point = point + std::lround(m_sequence_wait * m_acquisition_settings.m_speed);
            wait_met = true;
            break;
        }
        case STATE_KIND_SOUND:
            sound = state.m_text;
            has_sound = true;
            break;
        case STATE_KIND_PROGRAM: {
            wxString path;
            if (ExistingFile(state.m_text, path) || ExistingFileIn(m_last_setting_path, state.m_text, path))
                programs.push_back(path);
            break;
        }
        default:
            break;
        }
    }

    bool queued = false;
    if (has_sound) {
        wxString path;
        if (ExistingFileIn(m_last_setting_path, sound, path) || ExistingFileIn(m_data_folder, sound, path))
            QueueUiRequest(UiRequest::SOUND, path);
        else
            QueueUiRequest(UiRequest::BELL, wxString());
        queued = true;
    }
    for (const wxString& path : programs) {
        QueueUiRequest(UiRequest::PROGRAM, path);
        queued = true;
    }
    if (queued)
        CallAfter(&CDataModule::RunQueuedUiRequests);

    if (message.m_outputs_changed) {
        m_acquisition_module.ChangeOutputSetting(message);
        if (stimulator_ran) {
            std::vector<CDacChannelSettings> settings = m_acquisition_settings.m_dac_settings;
            m_acquisition_module.GetDacSettingsVector(settings);
            {
                std::lock_guard<std::mutex> lock(m_module_mutex);
                m_acquisition_settings.m_dac_settings = settings;
            }
            PostTvxCommandEvent(this, wxEVT_TVX_ON_STIM_CHANGED);
        }
    }
    if (message.m_mark_ch >= -1)
        add_mark(message.m_mark_text, message.m_mark_ch);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Sounds and programs, carried out on the GUI thread

void CDataModule::QueueUiRequest(UiRequest::Kind kind, const wxString& path)
{
    std::lock_guard<std::mutex> lock(m_ui_queue_mutex);
    m_ui_requests.push_back({kind, path});
}

void CDataModule::RunQueuedUiRequests()
{
    std::vector<UiRequest> requests;
    {
        std::lock_guard<std::mutex> lock(m_ui_queue_mutex);
        requests.swap(m_ui_requests);
    }
    for (const UiRequest& request : requests) {
        switch (request.kind) {
        case UiRequest::SOUND:
            m_ui->PlaySound(request.path);
            break;
        case UiRequest::BELL:
            m_ui->Bell();
            break;
        case UiRequest::PROGRAM: {
            // A program named in a file the user opened runs only after the user agreed, once per
            // path and run; a refusal holds until the program ends.
            auto answer = m_program_answers.find(request.path);
            if (answer == m_program_answers.end())
                answer = m_program_answers.emplace(request.path, m_ui->ConfirmProgramStart(request.path)).first;
            if (answer->second) {
                WriteTraceLine(wxT("CDataModule::RunQueuedUiRequests start ") + request.path);
                m_ui->StartProgram({request.path}, wxString(), nullptr);
            }
            break;
        }
        }
    }
}

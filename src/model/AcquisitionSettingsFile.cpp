// The acquisition settings section: the header part ("BEGIN_HEADER" … "END_HEADER") and the
// settings part ("BEGIN_ACQUISITION_SETTINGS" … "END_ACQUISITION_SETTINGS"), written and read
// through the C-locale text streams.
#include "model/CAcquisitionSettings.h"

#include "common/CLocaleTextStream.h"
#include "common/Clock.h"
#include "common/Constants.h"
#include "common/NumberText.h"
#include "model/SettingsText.h"

#include <wx/mstream.h>

#include <cstdio>


namespace {

const char* const START_TIME_FORMAT = "%Y-%m-%d    %H:%M:%S     %l\n";

template <typename Bits> std::string BitText(const Bits& bits)
{
    using namespace settingstext;
    return bits.to_string();
}

int UsedChannelCount(const CAcquisitionSettings& s)
{
    using namespace settingstext;
    return static_cast<int>(s.m_analog_ch_used.count() + s.m_dac_ch_used.count() +
                            s.m_din_ch_used.count());
}

// Reads the blocks of one units list up to its END line; blocks past `cap` are read and dropped.
void ReadUnitsRecords(wxInputStream& stream, std::vector<CChannelUnitsSettings>& target, size_t cap,
                      bool preset_colour)
{
    using namespace settingstext;
    CChannelUnitsSettings scratch;
    bool read = true;
    size_t k = 0;
    while (read && !AtEnd(stream)) {
        // A block without a colour line takes the default colour of its position in the list.
        if (preset_colour)
            scratch.m_ch_colour = DefaultChannelColour(static_cast<int>(k));
        read = scratch.ReadHeader(stream);
        if (read) {
            if (target.size() < cap)
                target.push_back(scratch);
            ++k;
        }
    }
}

// The bytes of a units list in memory from the stream's position to its END line, line end
// included; empty when the list does not end before the stream does.
std::string_view UnitsListText(wxMemoryInputStream& memory)
{
    wxStreamBuffer* buffer = memory.GetInputStreamBuffer();
    const char* const begin = static_cast<const char*>(buffer->GetBufferStart());
    const size_t size = static_cast<size_t>(static_cast<const char*>(buffer->GetBufferEnd()) - begin);
    const wxFileOffset at = memory.TellI();
    if (at < 0 || static_cast<size_t>(at) >= size || memory.Eof())
        return {};
    const std::string_view rest(begin + at, size - static_cast<size_t>(at));
    // The list ends at the first line whose first word ends so (the units reader stops at any
    // kind's END line); such a line holds the ending, so only lines that do are looked at.
    constexpr std::string_view ENDING = "_CH_CALIBRATION_END";
    constexpr std::string_view LINE_ENDS("\n\r\x04", 3);
    for (size_t hit = rest.find(ENDING); hit != std::string_view::npos; hit = rest.find(ENDING, hit + 1)) {
        const size_t before = rest.find_last_of(LINE_ENDS, hit);
        const size_t start = before == std::string_view::npos ? 0 : before + 1;
        size_t taken = 0;
        bool ranIntoEnd = false;
        const std::string_view line = wxCLocaleTextInputStream::SplitLine(rest.substr(start), taken, ranIntoEnd);
        if (!settingstext::FirstWord(line).ends_with(ENDING))
            continue;
        if (ranIntoEnd)
            return {};
        return rest.substr(0, start + taken);
    }
    return {};
}

void ReadUnitsList(wxInputStream& stream, CAcquisitionSettings::UnitsList& target, int count, size_t cap,
                   bool preset_colour, int kind, CUnitsListCache* cache)
{
    target.clear();
    if (count < 1)
        return;
    auto* memory = cache ? dynamic_cast<wxMemoryInputStream*>(&stream) : nullptr;
    const std::string_view text = memory ? UnitsListText(*memory) : std::string_view();
    if (!text.empty()) {
        if (const CAcquisitionSettings::UnitsList* known = cache->Find(kind, text)) {
            target.ShareFrom(*known);
            memory->SeekI(memory->TellI() + static_cast<wxFileOffset>(text.size()));
            return;
        }
    }
    const wxFileOffset from = memory ? memory->TellI() : 0;
    std::vector<CChannelUnitsSettings> records;
    ReadUnitsRecords(stream, records, cap, preset_colour);
    target = std::move(records);
    // The list read as the text said: later blocks of the file holding the same text share it.
    if (!text.empty() && !memory->Eof() && memory->TellI() - from == static_cast<wxFileOffset>(text.size())) {
        target.ShareFrom(cache->Add(kind, text, std::move(target)));
    }
}

// Reads the blocks of a computed-channel or stimulator list up to its END line.
template <typename Record>
void ReadBlockList(wxInputStream& stream, std::vector<Record>& target, int count, size_t cap)
{
    using namespace settingstext;
    target.clear();
    if (count < 1)
        return;
    Record scratch;
    while (!AtEnd(stream)) {
        if (!scratch.ReadHeader(stream))
            break;
        if (target.size() < cap)
            target.push_back(scratch);
    }
}

// The start time's text (START_TIME_FORMAT), made without the toolkit's general formatter for
// the years of four digits: a file of many blocks writes one for each.
std::string StartTimeFileText(const wxDateTime& when)
{
    const wxDateTime::Tm tm = when.GetTm();
    if (tm.year < 1000 || tm.year > 9999)
        return settingstext::Bytes(when.Format(START_TIME_FORMAT));
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d    %02d:%02d:%02d     %03d\n", tm.year, static_cast<int>(tm.mon) + 1,
                  static_cast<int>(tm.mday), static_cast<int>(tm.hour), static_cast<int>(tm.min),
                  static_cast<int>(tm.sec), static_cast<int>(tm.msec));
    return text;
}

// A local date and time of the "%Y-%m-%d %H:%M:%S" form.
bool ParseLocalTime(const std::string& text, wxDateTime& when)
{
    const wxString shown = settingstext::Text(text);
    wxString::const_iterator end;
    return when.ParseFormat(shown, wxT("%Y-%m-%d %H:%M:%S"), &end) && end == shown.end() && when.IsValid();
}

bool IsDigits(const std::string& text, size_t at, size_t count)
{
    for (size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// A block's start time: its date and its time of day, in local time. Turning a local time into a
// moment asks the time-zone rules, and the C library checks the zone file on every such request;
// a file of many blocks recorded one after another holds many start times in the same minute, so
// the moment of the last minute asked for is kept (one for each thread) and the seconds added to
// it. The zone's offset changes only at a whole minute, so this is the moment a full conversion
// gives; any other form of the text takes the full conversion.
bool ParseStartTime(const std::string& date, const std::string& time, wxDateTime& when)
{
    const bool usual = date.size() == 10 && time.size() == 8 && IsDigits(date, 0, 4) && date[4] == '-' &&
                       IsDigits(date, 5, 2) && date[7] == '-' && IsDigits(date, 8, 2) && IsDigits(time, 0, 2) &&
                       time[2] == ':' && IsDigits(time, 3, 2) && time[5] == ':' && IsDigits(time, 6, 2) &&
                       time[6] <= '5';
    if (!usual)
        return ParseLocalTime(date + " " + time, when);
    struct Minute
    {
        std::string text;
        wxDateTime start;
    };
    thread_local Minute last;
    const std::string minute = date + " " + time.substr(0, 5);
    if (minute != last.text) {
        wxDateTime start;
        if (!ParseLocalTime(minute + ":00", start))
            return false;
        last.text = minute;
        last.start = start;
    }
    when = last.start + wxTimeSpan::Seconds((time[6] - '0') * 10 + (time[7] - '0'));
    return true;
}

} // namespace

int CAcquisitionSettings::WriteAcquisitionHeader(wxOutputStream& stream) const
{
    using namespace settingstext;
    if (!stream.IsOk())
        return 15;
    wxCLocaleTextOutputStream out(stream);
    out << "BEGIN_HEADER \n";
    out << "VERSION \t" << SoftwareVersion << "\n";
    if (m_start_datetime.IsValid())
        out << "STARTTIME \t" << StartTimeFileText(m_start_datetime);
    out << "SPEED \t" << m_speed << "\n";
    out << "ANALOG_CH_USED \t" << BitText(m_analog_ch_used) << "\n";
    out << "DAC_CHANNELS_USED \t" << BitText(m_dac_ch_used) << "\n";
    out << "DIN_CHANNELS_USED \t" << BitText(m_din_ch_used) << "\n";
    out << "NUM_CHANNELS \t" << UsedChannelCount(*this) << "\n";
    out << "NUM_CH_POINTS \t" << m_num_ch_points << "\n";
    out << "BINARY_DATA \t" << m_binary_data << "\n";
    out << "END_HEADER \n";
    return 0;
}

int CAcquisitionSettings::WriteAcquisitionHeader(std::ostream& stream) const
{
    using namespace settingstext;
    // The buffer file may still be getting ready: up to ten checks, 50 ms apart.
    for (int left = 10; !stream.good() && --left > 0;)
        GetClock().SleepMs(50);
    if (!stream.good())
        return 15;
    std::string text = "BEGIN_HEADER \n";
    text += "VERSION \t" + numtext::FormatG(static_cast<double>(SoftwareVersion), 6) + "\n";
    if (m_start_datetime.IsValid())
        text += "STARTTIME \t" + StartTimeFileText(m_start_datetime);
    text += "SPEED \t" + numtext::FormatG(m_speed, 6) + "\n";
    text += "ANALOG_CH_USED \t" + BitText(m_analog_ch_used) + "\n";
    text += "DAC_CHANNELS_USED \t" + BitText(m_dac_ch_used) + "\n";
    text += "DIN_CHANNELS_USED \t" + BitText(m_din_ch_used) + "\n";
    text += "NUM_CHANNELS \t" + std::to_string(UsedChannelCount(*this)) + "\n";
    text += "NUM_CH_POINTS \t -1\n";
    text += "BINARY_DATA \t" + std::to_string(m_binary_data) + "\n";
    text += "END_HEADER \n";
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
    return 0;
}

int CAcquisitionSettings::ReadAcquisitionHeader(wxInputStream& stream)
{
    using namespace settingstext;
    m_binary_data = 0;
    int channels = 0;
    wxCLocaleTextInputStream in(stream, wxT(" \t"));
    while (!AtEnd(stream)) {
        const std::string line = in.ReadLineBytes();
        const std::vector<std::string> w = SplitRuns(line, " \t\r\n");
        const std::string value = w.size() > 1 ? w[1] : std::string();
        if (IsKeyword(line, "END_HEADER")) {
            break;
        } else if (IsKeyword(line, "VERSION")) {
            m_version = ParseFinite(value, m_version);
        } else if (IsKeyword(line, "STARTTIME")) {
            wxDateTime parsed;
            if (w.size() > 2 && ParseStartTime(w[1], w[2], parsed)) {
                const int ms = w.size() > 3 ? std::clamp(ParseInt(w[3]), 0, 999) : 0;
                m_start_datetime = parsed + wxTimeSpan::Milliseconds(ms);
            }
        } else if (IsKeyword(line, "SPEED")) {
            m_speed = ParseFinite(value, m_speed);
        } else if (IsKeyword(line, "ANALOG_CH_USED")) {
            ParseBitText(value, m_analog_ch_used);
        } else if (IsKeyword(line, "DAC_CHANNELS_USED")) {
            ParseBitText(value, m_dac_ch_used);
        } else if (IsKeyword(line, "DIN_CHANNELS_USED")) {
            ParseBitText(value, m_din_ch_used);
        } else if (IsKeyword(line, "NUM_CHANNELS")) {
            channels = ParseInt(value);
        } else if (IsKeyword(line, "NUM_CH_POINTS")) {
            const int points = ParseInt(value);
            if (points > 0)
                m_num_ch_points = points;
        } else if (IsKeyword(line, "BINARY_DATA")) {
            m_binary_data = ParseInt(value);
        }
    }
    return UsedChannelCount(*this) == channels ? 0 : 25;
}

int CAcquisitionSettings::WriteFile(wxOutputStream& stream, double display_time, long cursor1,
                                    long cursor2) const
{
    using namespace settingstext;
    WriteAcquisitionHeader(stream);
    wxCLocaleTextOutputStream out(stream);
    out << "BEGIN_ACQUISITION_SETTINGS \n";
    out << "NUM_CH_DISPLAYED \t" << BitText(m_ch_displayed) << "\n";
    out << "ACQUISITION_MODE \t" << m_acq_mode << "\t" << m_block_name << "\n";
    out << "SWEEP_INFO \t" << m_sweep_count << "\t" << m_sweep_delay << "\t" << m_sweep_group << "\n";
    out << "START_MODE \t" << m_start_mode << "\t" << m_trigger_channel << "\t" << m_trigger_high << "\t"
        << m_trigger_low << "\t" << m_start_stimulator << "\n";
    out << "TRIGGER \t" << m_trigger_option << "\t" << m_start_mode_time << "\n";
    out << "STOP_MODE \t" << m_stop_mode << "\t" << m_stop_mode_time << "\n";
    out << "DEVICE_SETTINGS \t" << m_num_analog_ch << "\t" << m_num_dac_ch << "\t" << m_num_din_ch << "\t"
        << m_num_dout_ch << "\t" << m_max_speed << "\t" << (m_device_option ? 1 : 0) << "\n";
    // Where each device's channels end, so that a block of several devices keeps its column
    // order; only written when the boundaries are known.
    if (m_analog_device_marks.any())
        out << "DEVICE_CH_MARKS:\t" << BitText(m_analog_device_marks) << "\t"
            << BitText(m_dac_device_marks) << "\t" << BitText(m_din_device_marks) << "\n";

    const struct
    {
        const char* name;
        const UnitsList& units;
    } lists[] = {{"AIN", m_analog_units}, {"DAC", m_dac_units}, {"DIN", m_din_units}, {"COMP", m_comp_units}};
    for (const auto& list : lists) {
        out << list.name << "_CH_CALIBRATION_BEGIN \t" << static_cast<int>(list.units.size()) << "\n";
        // The text of a list that blocks share is made once for all of them.
        const std::string* kept = list.units.KeptText([](const std::vector<CChannelUnitsSettings>& records) {
            wxMemoryOutputStream text;
            for (const CChannelUnitsSettings& units : records)
                units.WriteHeader(text);
            const wxStreamBuffer* buffer = text.GetOutputStreamBuffer();
            return std::string(static_cast<const char*>(buffer->GetBufferStart()), static_cast<size_t>(text.GetLength()));
        });
        if (kept)
            stream.Write(kept->data(), kept->size());
        else
            for (const CChannelUnitsSettings& units : list.units)
                units.WriteHeader(stream);
        out << list.name << "_CH_CALIBRATION_END \n";
    }
    out << "COMP_CH_SETTINGS_BEGIN \t" << static_cast<int>(m_comp_settings.size()) << "\n";
    for (const CCompChannelSettings& settings : m_comp_settings)
        settings.WriteHeader(stream);
    out << "COMP_CH_SETTINGS_END \n";
    out << "DAC_SETTINGS_BEGIN \t" << static_cast<int>(m_dac_settings.size()) << "\n";
    for (const CDacChannelSettings& settings : m_dac_settings)
        settings.WriteHeader(stream);
    out << "DAC_SETTINGS_END \n";
    if (display_time >= 0.0)
        out << "DSPL_TIME:" << "\t" << display_time << "\t" << cursor1 << "\t" << cursor2 << "\n";
    out << "AUDIO_CHANNEL:" << "\t" << m_audio_channel << "\n";
    out << "DEVICE_NAME_SN:" << "\t" << m_hardware_name << "\t" << m_hardware_serial << "\n";
    out << "END_ACQUISITION_SETTINGS \n";
    return 0;
}

int CAcquisitionSettings::ReadFile(wxInputStream& stream, double& display_time, long& cursor1,
                                   long& cursor2, CUnitsListCache* cache)
{
    using namespace settingstext;
    Reset();
    display_time = 10.0;
    cursor1 = -1;
    cursor2 = -1;
    m_acq_mode = 0;
    m_block_name.clear();

    ReadAcquisitionHeader(stream);

    wxCLocaleTextInputStream in(stream, wxT(" \t"));
    while (!AtEnd(stream)) {
        const std::string line = in.ReadLineBytes();
        const std::vector<std::string> f = SplitRuns(line, "\t");
        auto has = [&](size_t i) { return i < f.size(); };
        auto integer = [&](size_t i) { return has(i) ? ParseInt(f[i]) : 0; };
        auto decimal = [&](size_t i, float current) { return has(i) ? ParseFiniteFloat(f[i], current) : current; };

        if (IsKeyword(line, "END_ACQUISITION_SETTINGS")) {
            break;
        } else if (IsKeyword(line, "NUM_CH_DISPLAYED")) {
            // The displayed set follows the views; it keeps its reset value.
        } else if (IsKeyword(line, "ACQUISITION_MODE")) {
            m_acq_mode = integer(1);
            if (has(2))
                m_block_name = Text(f[2]);
        } else if (IsKeyword(line, "SWEEP_INFO")) {
            m_sweep_count = has(1) ? ParseInt(Trim(f[1])) : 0;
            m_sweep_delay = has(2) ? ParseFiniteFloat(Trim(f[2]), m_sweep_delay) : m_sweep_delay;
            if (has(3))
                m_sweep_group = ParseUnsigned(Trim(f[3]));
        } else if (IsKeyword(line, "START_MODE")) {
            m_start_mode = integer(1);
            m_trigger_channel = integer(2);
            m_trigger_high = decimal(3, m_trigger_high);
            m_trigger_low = decimal(4, m_trigger_low);
            if (has(5))
                m_start_stimulator = integer(5);
        } else if (IsKeyword(line, "TRIGGER")) {
            m_trigger_option = integer(1);
            m_start_mode_time = decimal(2, m_start_mode_time);
        } else if (IsKeyword(line, "STOP_MODE")) {
            m_stop_mode = integer(1);
            m_stop_mode_time = decimal(2, m_stop_mode_time);
        } else if (IsKeyword(line, "DEVICE_SETTINGS")) {
            m_num_analog_ch = integer(1);
            m_num_dac_ch = integer(2);
            m_num_din_ch = integer(3);
            m_num_dout_ch = integer(4);
            m_max_speed = decimal(5, m_max_speed);
            m_device_option = integer(6) > 0;
        } else if (IsKeyword(line, "AIN_CH_CALIBRATION_BEGIN")) {
            ReadUnitsList(stream, m_analog_units, integer(1), MAX_ANALOG_UNITS, true, 0, cache);
        } else if (IsKeyword(line, "DAC_CH_CALIBRATION_BEGIN")) {
            ReadUnitsList(stream, m_dac_units, integer(1), MAX_DAC_UNITS, true, 1, cache);
        } else if (IsKeyword(line, "DIN_CH_CALIBRATION_BEGIN")) {
            ReadUnitsList(stream, m_din_units, integer(1), MAX_DIN_UNITS, false, 2, cache);
        } else if (IsKeyword(line, "COMP_CH_CALIBRATION_BEGIN")) {
            ReadUnitsList(stream, m_comp_units, integer(1), MAX_COMP_CHANNELS, false, 3, cache);
        } else if (IsKeyword(line, "COMP_CH_SETTINGS_BEGIN")) {
            ReadBlockList(stream, m_comp_settings, integer(1), MAX_COMP_CHANNELS);
        } else if (IsKeyword(line, "DAC_SETTINGS_BEGIN")) {
            ReadBlockList(stream, m_dac_settings, integer(1), MAX_DAC_UNITS);
        } else if (IsKeyword(line, "DSPL_TIME")) {
            // A display time is a span: one that is not above 0 keeps the default.
            if (has(1) && ParseFinite(f[1], 0.0) > 0.0)
                display_time = ParseFinite(f[1], display_time);
            if (has(2))
                cursor1 = integer(2);
            if (has(3))
                cursor2 = integer(3);
        } else if (IsKeyword(line, "AUDIO_CHANNEL")) {
            m_audio_channel = integer(1);
        } else if (IsKeyword(line, "DEVICE_NAME_SN")) {
            m_hardware_name = has(1) ? Text(f[1]) : wxString();
            m_hardware_serial = has(2) ? Text(f[2]) : wxString();
        } else if (IsKeyword(line, "DEVICE_CH_MARKS")) {
            if (has(1))
                ParseBitText(f[1], m_analog_device_marks);
            if (has(2))
                ParseBitText(f[2], m_dac_device_marks);
            if (has(3))
                ParseBitText(f[3], m_din_device_marks);
        }
    }
    // The room set aside for records being added is not kept by a record read from a file (a
    // file of many blocks holds many).
    m_comp_settings.shrink_to_fit();
    m_dac_settings.shrink_to_fit();
    for (UnitsList* units : {&m_analog_units, &m_dac_units, &m_din_units, &m_comp_units})
        if (!units->IsShared() && units->capacity() > units->size())
            units->Edit().shrink_to_fit();
    return 0;
}

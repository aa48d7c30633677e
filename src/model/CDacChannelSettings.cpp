#include "model/CDacChannelSettings.h"

#include "common/CLocaleTextStream.h"
#include "common/SafeSave.h"
#include "model/CDacChannel.h"
#include "model/SettingsText.h"

#include <cmath>
#include <limits>

#include <wx/log.h>
#include <wx/wfstream.h>

namespace {

// Whole steps of `value` / `step`, as an int that cannot overflow.
int WholeSteps(float value, float step)
{
    if (!(step > 0.0f))
        return 0;
    const float q = value / step;
    if (!std::isfinite(q))
        return 0;
    if (q >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (q <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(q);
}

void ClampAmplitude(float& v, const DAC_Common_Limits& limits)
{
    if (v < limits.m_min_amplitude)
        v = limits.m_min_amplitude;
    if (v > limits.m_max_amplitude)
        v = limits.m_max_amplitude;
}

} // namespace

CDacChannelSettings::CDacChannelSettings()
    : m_delay_amplitude(0.0f), m_frequency_step(1.0f), m_amplitude_step(0.1f), m_time_step(0.1f),
      m_entry_flags(0), m_time_res_code(0)
{
    Off();
}

CDacChannelSettings::CDacChannelSettings(const CDacChannelSettings& other)
    : m_trains(1), m_level_step(0.0f), m_pulses_per_train(1)
{
    *this = other;
}

CDacChannelSettings& CDacChannelSettings::operator=(const CDacChannelSettings& o)
{
    if (this == &o)
        return *this;
    m_bipolar = o.m_bipolar;
    m_delay = o.m_delay;
    m_amplitude = o.m_amplitude;
    m_stop_amplitude = o.m_stop_amplitude;
    m_holding_potential = o.m_holding_potential;
    m_num_pulses = o.m_num_pulses;
    m_pulse_width = o.m_pulse_width;
    m_time_off = o.m_time_off;
    m_frequency = o.m_frequency;
    m_intertrain = o.m_intertrain;
    m_delay_amplitude = o.m_delay_amplitude;
    m_time_off_amplitude = o.m_time_off_amplitude;
    m_frequency_step = o.m_frequency_step;
    m_amplitude_step = o.m_amplitude_step;
    m_time_step = o.m_time_step;
    m_protocol = o.m_protocol;
    m_entry_flags = o.m_entry_flags;
    m_rise_time = o.m_rise_time;
    m_time_res_code = o.m_time_res_code;
    m_reserved = o.m_reserved;
    m_delta_pulse_width = o.m_delta_pulse_width;
    m_delta_time_off = o.m_delta_time_off;
    m_num_trains = o.m_num_trains;
    m_limits = o.m_limits;
    m_label = o.m_label;
    m_custom = o.m_custom;
    return *this;
}

void CDacChannelSettings::Off()
{
    m_bipolar = false;
    m_delay = 0.0f;
    m_amplitude = 0.0f;
    m_stop_amplitude = 0.0f;
    m_holding_potential = 0.0f;
    m_num_pulses = 1;
    m_pulse_width = 1.0f;
    m_time_off = 0.0f;
    m_frequency = 1.0f;
    m_trains = 1;
    m_intertrain = 0.0f;
    m_time_off_amplitude = 0.0f;
    m_protocol = PROTOCOL_OFF;
    m_rise_time = 1.0f;
    m_level_step = 0.0f;
    m_reserved = 0.0f;
    m_delta_pulse_width = 0.0f;
    m_delta_time_off = 0.0f;
    m_pulses_per_train = 1;
    m_num_trains = 1;
    m_label.clear();
}

float CDacChannelSettings::GetTimeFactor() const
{
    const double base = m_limits.m_base_time_step;
    double a = 1.0;
    if (m_time_res_code < 4) {
        a = std::pow(10.0, m_time_res_code);
    } else if (base > 0.0) {
        switch (m_time_res_code) {
        case 4: a = 0.001 / base; break;
        case 5: a = 0.01 / base; break;
        case 6: a = 0.1 / base; break;
        case 7: a = 0.002 / base; break;
        case 8: a = 0.005 / base; break;
        default: a = 1.0; break;
        }
    }
    const float f = static_cast<float>(a);
    return std::isfinite(f) ? f : 1.0f;
}

float CDacChannelSettings::GetTimeStep() const
{
    return m_limits.m_base_time_step * GetTimeFactor();
}

bool CDacChannelSettings::CheckParameters()
{
    const DAC_Common_Limits& lim = m_limits;
    const float a = GetTimeFactor();
    const float T = lim.m_base_time_step * a;
    const float W = lim.m_max_width * a;

    if (m_protocol == PROTOCOL_CUSTOM_TIME_VOLTAGE) {
        bool changed = false;
        const float tmax = T * 65000.0f * 1000.0f;
        const size_t segments = static_cast<size_t>(std::abs(static_cast<long long>(lim.m_num_segments)));
        const size_t pairs = std::min(segments, m_custom.size() / 2);
        for (size_t i = 0; i < pairs; ++i) {
            float& time = m_custom[2 * i];
            float& level = m_custom[2 * i + 1];
            if (time > tmax) {
                time = tmax;
                changed = true;
            }
            if (level > lim.m_max_amplitude) {
                level = lim.m_max_amplitude;
                changed = true;
            }
            if (level < lim.m_min_amplitude) {
                level = lim.m_min_amplitude;
                changed = true;
            }
        }
        return changed;
    }
    if (m_protocol == PROTOCOL_CUSTOM_VOLTAGE)
        return false;

    ClampAmplitude(m_amplitude, lim);
    ClampAmplitude(m_stop_amplitude, lim);
    ClampAmplitude(m_delay_amplitude, lim);
    ClampAmplitude(m_time_off_amplitude, lim);
    ClampAmplitude(m_holding_potential, lim);

    if (m_protocol == PROTOCOL_PULSE || m_protocol == PROTOCOL_TRAIN || m_protocol == PROTOCOL_HV_TRAIN)
        m_stop_amplitude = m_amplitude;

    if (m_delay < T)
        m_delay = 0.0f;
    if (m_delay > lim.m_max_delay * a)
        m_delay = lim.m_max_delay * a;

    if (m_intertrain < T)
        m_intertrain = T;
    if (m_intertrain > lim.m_max_intertrain * a)
        m_intertrain = lim.m_max_intertrain * a;

    // Derive the value that was not entered; a divisor that is not above 0 would store an
    // infinite value, so the other value then stays as it is.
    if (m_entry_flags & 1u) {
        if (m_frequency > 0.0f)
            m_time_off = 1.0f / m_frequency - m_pulse_width;
    } else {
        const float period = m_time_off + m_pulse_width;
        if (period > 0.0f)
            m_frequency = 1.0f / period;
    }

    if (m_pulse_width < T)
        m_pulse_width = T;
    if (m_time_off < T)
        m_time_off = 0.0f;

    if (m_num_pulses < 0)
        m_num_pulses = 0;
    if (m_trains < 0)
        m_trains = 0;
    if (m_trains > lim.m_max_trains)
        m_trains = lim.m_max_trains;

    int m = lim.m_max_steps;
    if (m_bipolar)
        m /= 2;

    if (m_protocol == PROTOCOL_PULSE) {
        if (m_num_pulses > lim.m_max_trains)
            m_num_pulses = lim.m_max_trains;
        const float widest = lim.m_max_pulse_width * a;
        if (m_pulse_width > widest)
            m_pulse_width = widest;
        if (m_time_off > widest)
            m_time_off = widest;
    } else {
        if (m_num_pulses > m)
            m_num_pulses = m;
        if (m_pulse_width > W)
            m_pulse_width = W;
        if (m_time_off > W)
            m_time_off = W;
        if (lim.m_num_segments > 0) {
            const int k = lim.m_num_segments - (m_bipolar ? 2 * m_num_pulses : m_num_pulses);
            const float longest = lim.m_max_intertrain * a + static_cast<float>(k) * W;
            if (m_intertrain > longest)
                m_intertrain = longest;
        }
    }

    if (m_rise_time < T)
        m_rise_time = T;
    if (m_rise_time > static_cast<float>(m) * W)
        m_rise_time = static_cast<float>(m) * W;
    return false;
}

bool CDacChannelSettings::CheckProtocol()
{
    m_pulses_per_train = m_num_pulses;
    m_trains = m_num_trains;
    if (m_protocol == PROTOCOL_PULSE) {
        m_pulses_per_train = 1;
        m_trains = m_num_pulses;
    }
    if (!(m_limits.m_features & 1u))
        m_delay_amplitude = 0.0f;
    if (!(m_limits.m_features & 2u))
        m_time_off_amplitude = m_holding_potential;

    switch (m_protocol) {
    case PROTOCOL_OFF:
        m_delay_amplitude = m_amplitude = m_stop_amplitude = m_holding_potential = 0.0f;
        m_time_off_amplitude = m_level_step = m_intertrain = 0.0f;
        m_trains = 0;
        m_num_pulses = 1;
        m_pulses_per_train = 1;
        break;
    case PROTOCOL_PULSE:
        m_level_step = 0.0f;
        m_intertrain = 0.0f;
        break;
    case PROTOCOL_TRAIN:
        m_level_step = 0.0f;
        break;
    case PROTOCOL_CONSTANT:
        m_trains = 1;
        m_num_pulses = 1;
        m_pulses_per_train = 1;
        m_level_step = 0.0f;
        m_time_off = 0.0f;
        m_pulse_width = 1.0f;
        m_intertrain = 0.0f;
        m_bipolar = false;
        m_holding_potential = m_amplitude;
        break;
    case PROTOCOL_STEP:
        if (m_entry_flags & 1u)
            m_entry_flags = (m_entry_flags & ~1u) | 4u;
        if (!(m_limits.m_features & 16u))
            m_bipolar = false;
        // A single step has no increment.
        m_level_step = m_pulses_per_train > 1
                           ? (m_stop_amplitude - m_amplitude) / static_cast<float>(m_pulses_per_train - 1)
                           : 0.0f;
        break;
    case PROTOCOL_RAMP:
    case PROTOCOL_TRIANGLE: {
        const float T = GetTimeStep();
        m_pulses_per_train = WholeSteps(m_rise_time, T);
        float step = m_pulses_per_train > 1
                         ? (m_stop_amplitude - m_amplitude) / static_cast<float>(m_pulses_per_train - 1)
                         : 0.0f;
        const float q = m_limits.m_amplitude_resolution;
        if (q > 0.0f) {
            const float quanta = step / q;
            const float h = std::trunc(quanta);
            const float f = std::trunc(256.0f * (quanta - h));
            step = h * q + f * q / 256.0f;
        }
        m_level_step = step;
        m_pulse_width = T;
        m_time_off = 0.0f;
        m_bipolar = false;
        break;
    }
    case PROTOCOL_HV_TRAIN:
        m_level_step = m_delay_amplitude = m_holding_potential = m_time_off_amplitude = 0.0f;
        break;
    default:
        break;
    }
    return CheckParameters();
}

bool CDacChannelSettings::OnTimeResolutionChanged()
{
    const float T = GetTimeStep();
    if (T > 0.0f) {
        for (float* v : {&m_delay, &m_pulse_width, &m_time_off, &m_intertrain, &m_time_step, &m_rise_time})
            *v = std::trunc(*v / T) * T;
        // An entered frequency keeps a period of whole steps; otherwise CheckParameters derives
        // the frequency from pulse width and time off.
        if ((m_entry_flags & 1u) && m_frequency > 0.0f) {
            const int steps = std::max(1, WholeSteps(1.0f / m_frequency, T));
            m_frequency = 1.0f / (static_cast<float>(steps) * T);
        }
    }
    return CheckParameters();
}

bool CDacChannelSettings::SetConstantVoltage(float v)
{
    m_protocol = PROTOCOL_CONSTANT;
    m_delay_amplitude = 0.0f;
    m_amplitude = v;
    return CheckProtocol();
}

int CDacChannelSettings::ChangeDacSettings(unsigned mask)
{
    if (m_protocol == PROTOCOL_OFF)
        return 0;
    if (mask & (1u << 1))
        return -1;
    const float A = m_amplitude_step;
    const float S = m_time_step;
    auto bit = [mask](int b) { return (mask & (1u << b)) != 0; };
    if (bit(3)) m_amplitude -= A;
    if (bit(2)) m_amplitude += A;
    if (bit(9)) m_holding_potential -= A;
    if (bit(8)) m_holding_potential += A;
    if (bit(11)) m_time_off_amplitude -= A;
    if (bit(10)) m_time_off_amplitude += A;
    if (bit(5)) m_amplitude -= A;
    if (bit(4)) m_amplitude += A;
    if (bit(7)) m_stop_amplitude -= A;
    if (bit(6)) m_stop_amplitude += A;
    if (bit(17)) m_pulse_width -= S;
    if (bit(16)) m_pulse_width += S;
    if (bit(19)) m_pulse_width -= S;
    if (bit(18)) m_pulse_width += S;
    if (bit(23)) m_time_off -= S;
    if (bit(22)) m_time_off += S;
    if (bit(25)) m_intertrain -= S;
    if (bit(24)) m_intertrain += S;
    if (bit(15)) m_num_pulses -= 1;
    if (bit(14)) m_num_pulses += 1;
    if (bit(13)) m_num_pulses -= 1;
    if (bit(12)) m_num_pulses += 1;
    if (bit(27)) m_num_trains -= 1;
    if (bit(26)) m_num_trains += 1;
    CheckProtocol();
    return bit(0) ? 1 : 0;
}

int CDacChannelSettings::WriteHeader(wxOutputStream& stream) const
{
    wxCLocaleTextOutputStream out(stream);
    out << "    DAC_CUSTOM_PARAMETERS";
    for (float v : m_custom)
        out << ": " << v;
    out << ":\n";
    out << "    DAC_PARAMETERS: " << m_delay << ": " << m_amplitude << ": " << m_stop_amplitude << ": "
        << m_delay_amplitude << ": " << m_time_off_amplitude << ": " << m_holding_potential << ": "
        << m_pulse_width << ": " << m_time_off << ": " << m_frequency << ": " << m_intertrain << ": "
        << m_num_pulses << ": " << m_num_trains << ": " << m_rise_time << ": " << m_frequency_step
        << ": " << m_amplitude_step << ": " << m_time_step << ": " << m_protocol << ": "
        << static_cast<int>(m_entry_flags) << ": " << m_time_res_code << ": " << (m_bipolar ? 1 : 0)
        << ": " << m_label << ": " << m_reserved << ": " << m_delta_pulse_width << ": "
        << m_delta_time_off << ": " << "\n";
    return 1;
}

namespace {

// The pieces after the keyword that still hold something other than colons.
std::vector<std::string> FieldPieces(const std::string& line)
{
    std::vector<std::string> pieces = settingstext::SplitKeepEmpty(line, ':');
    if (!pieces.empty())
        pieces.erase(pieces.begin());
    while (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

} // namespace

int CDacChannelSettings::ReadHeader(wxInputStream& stream)
{
    using namespace settingstext;
    m_time_res_code = 0;
    Off();
    m_custom.clear();

    wxCLocaleTextInputStream in(stream, wxT(" \t"));
    std::string line = in.ReadLineBytes();
    if (line.find("DAC_SETTINGS_END") != std::string::npos)
        return 0;
    if (line.find("DAC_CUSTOM_PARAMETERS") != std::string::npos) {
        for (const std::string& piece : FieldPieces(line))
            m_custom.push_back(ParseFiniteFloat(piece, 0.0f));
        line = in.ReadLineBytes();
    }
    if (line.find("DAC_PARAMETERS") == std::string::npos)
        return 0;

    const std::vector<std::string> p = FieldPieces(line);
    size_t i = 0;
    auto next = [&]() -> const std::string* { return i < p.size() ? &p[i++] : nullptr; };
    auto readFloat = [&](float& v) {
        if (const std::string* s = next())
            ReadFloatPiece(*s, v);
    };
    auto readInt = [&](int& v) {
        if (const std::string* s = next())
            ReadIntPiece(*s, v);
    };
    readFloat(m_delay);
    readFloat(m_amplitude);
    readFloat(m_stop_amplitude);
    readFloat(m_delay_amplitude);
    readFloat(m_time_off_amplitude);
    readFloat(m_holding_potential);
    readFloat(m_pulse_width);
    readFloat(m_time_off);
    readFloat(m_frequency);
    readFloat(m_intertrain);
    readInt(m_num_pulses);
    readInt(m_num_trains);
    readFloat(m_rise_time);
    readFloat(m_frequency_step);
    readFloat(m_amplitude_step);
    readFloat(m_time_step);
    readInt(m_protocol);
    if (const std::string* s = next(); s && HasInt(*s))
        m_entry_flags = static_cast<unsigned>(ParseInt(*s)) & 15u;
    if (const std::string* s = next(); s && HasNumber(*s)) {
        // Codes outside the table select the base time step; keep absurd values out of pow().
        const double code = ParseFinite(*s, 0.0);
        m_time_res_code = (code > 1000.0 || code < -1000.0) ? 0 : static_cast<int>(code);
    }
    if (const std::string* s = next(); s && HasInt(*s))
        m_bipolar = ParseInt(*s) != 0;
    // The writer puts one blank after each colon; without it the label reads back as written.
    if (const std::string* s = next())
        m_label = Text(!s->empty() && s->front() == ' ' ? s->substr(1) : *s);
    readFloat(m_reserved);
    readFloat(m_delta_pulse_width);
    readFloat(m_delta_time_off);
    return 1;
}

int CDacChannelSettings::WriteFile(const wxString& path) const
{
    return SafeSaveFile(path, [this](wxOutputStream& out) {
               WriteHeader(out);
               return out.IsOk();
           })
               ? 1
               : 0;
}

int CDacChannelSettings::ReadFile(const wxString& path)
{
    wxLogNull quiet;
    wxFFileInputStream file(path, wxT("rb"));
    if (!file.IsOk()) {
        m_time_res_code = 0;
        Off();
        m_custom.clear();
        return 0;
    }
    return ReadHeader(file);
}

// ---------------------------------------------------------------------------------------------

int CDacChannel::SetDacParameters(CDacChannelSettings* settings)
{
    if (!settings)
        return 0;
    settings->m_limits = m_limits;
    settings->CheckParameters();
    m_settings = *settings;
    return 0;
}

CDacChannelSettings* CDacChannel::GetDacParameters()
{
    m_settings.CheckProtocol();
    return &m_settings;
}

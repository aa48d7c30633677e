/*
 * Plays a parsed playback file as if it came from a live unit. The pacing thread works out from
 * the clock how many rows are due and publishes the total in `m_available`; ReadData hands out
 * what lies between that and `m_delivered`, resampling the file on the way. A start, a stop, an
 * assignment and the destructor go through EndPacing, which clears `m_running` and joins the
 * thread before the state it uses is changed or destroyed.
 */
#include "devices/CTvxFileDevice.h"

#include "common/Clock.h"
#include "common/EntryLimits.h"
#include "common/ErrorCodes.h"
#include "datamodule/CDataModule.h"
#include "devices/PlaybackPiece.h"

#include <wx/intl.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <string>

namespace {

constexpr int kStopped = 46;
// The pacing period: rows of a period become available at its start.
constexpr CClock::Duration kPacingPeriod = std::chrono::milliseconds(10);
// The speeds a recording of a playback file may take: the file is resampled to any of them.
constexpr float kSlowestSpeed = 1.0f;
constexpr float kFastestSpeed = 100000.0f;

// The user interface of the data module the program runs (the null one without).
CUiServices& Ui()
{
    return pDataModule ? pDataModule->GetUiServices() : GetNullUiServices();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pacing thread

CFileThread::CFileThread(CTvxFileDevice* device) : wxThread(wxTHREAD_JOINABLE), m_device(device) {}

wxThread::ExitCode CFileThread::Entry()
{
    m_running = true;
    // OnRecordTimer blocks until its period is over, so this loop does not spin. The flag tested
    // is the device's, not the thread's own `m_running`.
    while (m_device->IsRunning())
        m_device->OnRecordTimer();
    m_running = false;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction

CTvxFileDevice::CTvxFileDevice() = default;

CTvxFileDevice::CTvxFileDevice(int usb_index) : CDevice(usb_index)
{
    InitializeDevice();
}

CTvxFileDevice::CTvxFileDevice(int usb_index, int model_code) : CDevice(usb_index)
{
    if (usb_index < 0) {
        m_model_code = model_code;
        CommonInitialization(model_code);
    } else {
        InitializeDevice();
    }
}

CTvxFileDevice::CTvxFileDevice(const CTvxFileDevice& other) : CDevice(other) {}

CTvxFileDevice& CTvxFileDevice::operator=(const CTvxFileDevice& other)
{
    if (this != &other) {
        // The thread reads the speed through the device, so it has to be gone before the base part
        // is overwritten. The loaded samples and the file speed of this object stay as they are.
        EndPacing();
        CDevice::operator=(other);
    }
    return *this;
}

CTvxFileDevice::~CTvxFileDevice()
{
    // The thread calls back through its device pointer and must have ended before the members are
    // destroyed.
    EndPacing();
}

int CTvxFileDevice::InitializeDevice()
{
    m_model_code = MODEL_CODE;
    m_firmware = 0;
    CommonInitialization(MODEL_CODE);
    m_running = false;
    // No USB unit is opened here, so the result is kNoDevice even though the description is
    // complete.
    return kNoDevice;
}

void CTvxFileDevice::DescribeInputs(int count)
{
    m_analog_inputs.clear();
    m_analog_inputs.resize(static_cast<std::size_t>(count));
    for (CAnalogInChannel& input : m_analog_inputs) {
        Channel_Mode mode;
        mode.m_range_max = 5.0f;
        mode.m_range_min = -5.0f;
        // The two calibration points (1, 1) and (0, 0) make the scaling an identity: a file sample
        // of 2.5 is 2.5 volts.
        mode.m_cal_value1 = 1.0f;
        mode.m_cal_raw1 = 1.0f;
        mode.m_cal_value2 = 0.0f;
        mode.m_cal_raw2 = 0.0f;
        mode.m_gain = 1;
        mode.m_units = wxT("Volts");
        mode.m_name = wxT("BNC");
        input.SetNumChModes(1, 0);
        input.PushChannelModeSetting(mode);
    }
    // This list holds pointers to channels, and the clear and resize above have destroyed the ones
    // it pointed to. The selection has to be made again after this call.
    m_used_analog_inputs.clear();
}

int CTvxFileDevice::CommonInitialization(int model_code)
{
    m_sync_family = 0;
    if (model_code != MODEL_CODE)
        return 0;
    m_max_speed_shared = false;
    m_digital_inputs.clear();
    m_dacs.clear();
    m_num_digital_input_lines = 0;
    m_num_digital_output_lines = 0;
    m_bytes_per_sample = 2;

    // Cleared first, so that a dialog that sets no name leaves it empty. The samples come later,
    // through LoadFilePiece or LoadPlaybackText; until then ReadData has no rows to give.
    m_file_name.clear();
    Ui().ChooseFileToOpen(_("Open a Tovix Playback file"), _("Tovix PlayBack file (*.tvxply)|*.tvxply"),
                          m_file_name);

    m_file_samples.clear();
    m_file_channels = 4;
    m_file_speed = 100.0;
    m_min_speed = kSlowestSpeed;
    m_max_speed = kFastestSpeed;
    m_device_name = wxT("TVXFile");
    m_serial_number = m_file_name;
    DescribeInputs(4);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The playback piece

int CTvxFileDevice::LoadPlaybackText(const std::string& text, const wxString& name)
{
    CPlaybackPiece piece;
    wxString error;
    // An entry of another name is not parsed, yet the result still goes to TakePlaybackPiece, so a
    // wrong entry also drops the samples loaded before.
    const int result = name.Contains(wxT("playback.txt")) ? ParsePlaybackPiece(text, piece, error) : kNoDevice;
    TakePlaybackPiece(result, piece);
    return result;
}

void CTvxFileDevice::TakePlaybackPiece(int result, CPlaybackPiece& piece)
{
    // Everything from an earlier file goes first, whatever the result. On success the samples are
    // moved out of `piece`, which the caller must not use for them afterwards; on failure the file
    // speed keeps its last value.
    m_file_samples.clear();
    m_file_channels = 4;
    m_device_name = wxT("TVXFile");
    m_serial_number = m_file_name;
    if (result == 0) {
        m_file_channels = piece.m_channels;
        m_file_samples = std::move(piece.m_samples);
        m_file_speed = static_cast<double>(piece.m_speed);
    }
    DescribeInputs(m_file_channels);
}

int CTvxFileDevice::LoadFilePiece(wxInputStream& stream, wxString& name)
{
    CBusyScope busy;
    // The samples are parsed as the entry streams in; its text is never held whole.
    CPlaybackPiece piece;
    wxString error;
    int result = kNoDevice;
    if (name.Contains(wxT("playback.txt")))
        result = ReadPlaybackPiece(stream, static_cast<size_t>(GetEntryLimits().playback_values), piece, error);
    TakePlaybackPiece(result, piece);
    if (result != 0)
        Ui().ShowMessage(_("Error reading playback file"),
                         CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR));
    return result;
}

wxString CTvxFileDevice::GetFilename()
{
    return m_file_name;
}

// ---------------------------------------------------------------------------------------------
// Running

int CTvxFileDevice::StartAcquisition(bool /*start_stimulators*/)
{
    // Joining the old thread first keeps the device to one pacing thread and lets the counters be
    // reset with no one counting. `m_running` must be true before Run, as Entry leaves its loop at
    // once when it is false.
    EndPacing();
    m_available = 0;
    m_delivered = 0;
    m_start_time = GetClock().Now();
    m_running = true;
    CFileThread* thread = new (std::nothrow) CFileThread(this);
    if (!thread || thread->Create() != wxTHREAD_NO_ERROR) {
        delete thread;
        m_running = false;
        return kNoMemory;
    }
    thread->SetPriority(wxPRIORITY_MAX);
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        delete thread;
        m_running = false;
        return kNoMemory;
    }
    // Stored after Run has succeeded, so EndPacing does not wait for a thread that was not
    // started.
    m_thread = thread;
    return 0;
}

double CTvxFileDevice::GetRecordingSpeed() const
{
    return m_speed > 0.0f ? static_cast<double>(m_speed) : m_file_speed;
}

void CTvxFileDevice::OnRecordTimer()
{
    // The rows of the pacing period the clock is in are due at its start: the recording speed
    // times the time from the start to the period's end. Counting from the start on the clock
    // keeps the rows in step with it however late a wake-up comes.
    CClock& clock = GetClock();
    const CClock::Duration since = clock.Now() - m_start_time;
    // Rounds up to the end of the current period: 23 ms after the start gives 30 ms, which at 1000
    // rows per second makes 30 rows available. At 150 rows per second the first two periods give
    // floor(1.5) = 1 and then 3, so the fraction is not lost.
    const CClock::Duration period_end = (since / kPacingPeriod + 1) * kPacingPeriod;
    const double nanoseconds = static_cast<double>(period_end.count());
    m_available = static_cast<long long>(std::floor(nanoseconds * GetRecordingSpeed() / 1e9));
    const CClock::Duration end = m_start_time + period_end;
    while (m_running.load()) {
        // The clock is read again after each sleep, so an early wake-up merely sleeps once more.
        const CClock::Duration now = clock.Now();
        if (now >= end)
            break;
        clock.SleepUntil(std::min(end, now + kPacingPeriod));
    }
}

void CTvxFileDevice::EndPacing()
{
    // The flag has to fall before Wait, or the join would not return. A second call finds
    // `m_thread` null and does nothing more.
    m_running = false;
    if (m_thread) {
        m_thread->Wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

int CTvxFileDevice::ReadData(float* values, int capacity, int& rows, long& /*event_row*/,
                             std::atomic<int>& /*keep_waiting*/, wxString& /*event_text*/)
{
    rows = 0;
    const int channels = std::max(1, m_num_channels);
    // `capacity` counts floats, not rows: 1000 floats at four channels hold 250 rows.
    const long long row_capacity = capacity / channels;
    const long long fresh = m_available.load() - m_delivered;
    // Rows made available before a stop are still handed out; kStopped is reported once they are
    // used up.
    if (fresh <= 0)
        return m_running.load() ? kWaitingForData : kStopped;

    const std::size_t file_channels = static_cast<std::size_t>(m_file_channels);
    const long long file_rows = static_cast<long long>(m_file_samples.size() / file_channels);
    const std::size_t used = std::min(static_cast<std::size_t>(m_num_used_analog), m_used_analog_inputs.size());
    // Without samples the modulo in `sample` would divide by zero.
    if (file_rows == 0 || used == 0)
        return 0;
    const std::size_t clocked = std::min(used, file_channels);
    const auto sample = [&](long long row, std::size_t column) {
        return m_file_samples[static_cast<std::size_t>(row % file_rows) * file_channels + column];
    };

    // Output row j covers the file's time [j / S, (j + 1) / S) at the recording speed S, that is
    // the file rows from j·F / S on at the file speed F (the file loops without a gap). Faster
    // files are averaged over the rows the interval holds; slower ones are interpolated between
    // the two rows around its start.
    const double file_speed = m_file_speed;
    const double speed = GetRecordingSpeed();
    const long long steps = std::min(fresh, row_capacity);
    float* out = values;
    for (long long step = 0; step < steps; ++step) {
        const double j = static_cast<double>(m_delivered);
        if (file_speed >= speed) {
            // With a file speed of 1000 and a recording speed of 300, row 0 averages file rows 0
            // to 3, row 1 takes 4 to 6 and row 2 takes 7 to 9: one row's end is the next one's
            // start, so no file row is skipped or used twice. The max below still gives one sample
            // if the interval comes out empty.
            const auto first = static_cast<long long>(std::ceil(j * file_speed / speed));
            const auto last = static_cast<long long>(std::ceil((j + 1.0) * file_speed / speed));
            for (long long r = first; r < std::max(last, first + 1); ++r)
                for (std::size_t l = 0; l < clocked; ++l)
                    m_used_analog_inputs[l]->ClockDataIn(sample(r, l));
        } else {
            // With a file speed of 100 and a recording speed of 400, row 6 lies at 1.5, halfway
            // between file rows 1 and 2. After the last file row, `row + 1` wraps to the first.
            const double position = j * file_speed / speed;
            const double whole = std::floor(position);
            const auto row = static_cast<long long>(whole);
            const float fraction = static_cast<float>(position - whole);
            for (std::size_t l = 0; l < clocked; ++l) {
                const float value = sample(row, l) + fraction * (sample(row + 1, l) - sample(row, l));
                m_used_analog_inputs[l]->ClockDataIn(value);
            }
        }
        // Selected inputs beyond the file's channels read as zero.
        for (std::size_t l = 0; l < used; ++l)
            *out++ = l < clocked ? m_used_analog_inputs[l]->GetCurrentValue() : 0.0f;
        // The count runs on across calls, so the next call resumes at the right place in the file.
        ++m_delivered;
        ++rows;
    }
    return 0;
}

int CTvxFileDevice::Stop()
{
    EndPacing();
    m_raw_buffer.reset();
    m_raw_buffer_size = 0;
    return 0;
}

int CTvxFileDevice::StopADConly()
{
    EndPacing();
    return 0;
}

int CTvxFileDevice::Restart(unsigned /*mask*/)
{
    // A restart begins at the first file row again, because StartAcquisition sets both counters to
    // zero.
    return StartAcquisition(false);
}

int CTvxFileDevice::ChangeOutputSetting(const CSequenceMessage& /*message*/) { return 0; }
int CTvxFileDevice::CheckDevice() { return 0; }
int CTvxFileDevice::SetDOutput(unsigned /*value*/) { return kNotSupported; }
int CTvxFileDevice::StartDacs(unsigned, bool, bool) { return 0; }
int CTvxFileDevice::StopDacs(unsigned) { return 0; }
int CTvxFileDevice::Pause() { return 0; }

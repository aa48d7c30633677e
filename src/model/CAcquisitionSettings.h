// The recording set-up of a document and of each recorded block: sampling speed, recording mode,
// sweeps, start, trigger and stop conditions, the devices' channel counts, which channels record
// and which are displayed, and the per-channel settings of every channel kind (units and
// calibration, computed functions, stimulator protocols).
//
// Channels share one id space: 0 to 63 analog inputs (the used set has 64 bits), 65 to 95
// stimulator outputs, 96 to 127 digital inputs, 128 to 255 computed channels.
#pragma once

#include <bitset>
#include <map>
#include <ostream>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <wx/datetime.h>
#include <wx/stream.h>
#include <wx/string.h>

#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "model/CDacChannelSettings.h"
#include "model/SharedList.h"

class CTvxOnlineCalcData;
class CUnitsListCache;

class CAcquisitionSettings
{
public:
    // Bounds of the units vectors, set by the sizes of the used-channel sets and of the id space.
    static constexpr size_t MAX_ANALOG_UNITS = 64;
    static constexpr size_t MAX_DAC_UNITS = 32;
    static constexpr size_t MAX_DIN_UNITS = 4;
    static constexpr size_t MAX_COMP_CHANNELS = 128;

    // Sampling speeds (samples per second) a file may give a block. Within them the time of
    // every point of a block stays far inside the range of the time arithmetic.
    static constexpr double MIN_FILE_SPEED = 1e-3;
    static constexpr double MAX_FILE_SPEED = 1e7;
    static bool IsPossibleSpeed(double speed) { return speed >= MIN_FILE_SPEED && speed <= MAX_FILE_SPEED; }

    CAcquisitionSettings();
    // Copies every field, the version included.
    CAcquisitionSettings(const CAcquisitionSettings& other);
    // Copies every field but the version: the target keeps its own.
    CAcquisitionSettings& operator=(const CAcquisitionSettings& other);
    virtual ~CAcquisitionSettings();

    void Reset();
    // The units record of a channel id, or null when the id's kind has no record at that index.
    CChannelUnitsSettings* GetChannelUnitsSettings(int id);
    // Selects option `option` of a channel (0 is "Off"); an option outside the list does nothing.
    void SetInputMode(int id, int option);
    void PreDeviceSetup();
    void SetCurrentHardwareInfo(const wxString& name, const wxString& serial, const wxString& text);
    void GetSettingsHardwareInfo(wxString& name, wxString& serial) const;
    int GetNumAnalogCh() const { return m_num_analog_ch; }
    // Fits the units and stimulator vectors to the device counts; with `shrink` surplus records go.
    int ResizeVectorsIfNecessary(bool shrink);
    // A file's channels are read and shown whatever unit is selected; the unit's inputs limit
    // only what is recorded (its set-up drops the channels it has no input for).
    // Grows the analog count to `count` (at most MAX_ANALOG_UNITS) when the devices merged in
    // have fewer inputs: records are added as ResizeVectorsIfNecessary adds them and the last
    // device boundary moves to the new count. Without a device merged in nothing changes.
    void WidenAnalogChannels(int count);
    // The analog channels `from` uses beyond this record's analog count (the inputs of the
    // devices merged in) come back: the count widens to the last of them, and their records (not
    // bound to any input) and used bits are those of `from`.
    void KeepAnalogChannelsOf(const CAcquisitionSettings& from);
    // Titles of the channels that record or are displayed, by id.
    void GetChTitlesMap(std::map<int, wxString>& titles) const;
    // Brings the used sets in line with the records' modes (a record that is not "Off" is used);
    // whoever changes modes calls it before the sets are read.
    void UpdateUsedSets();
    // The same for the one input or output channel `id` (computed channels have no used bit).
    void UpdateUsedBit(int id);
    // A new computed channel applying the function of `menu_id` to channel `source_id`; `units`
    // receives the source's unit texts and the function's defaults.
    CCompChannelSettings GetCompChannelSettings(int menu_id, int source_id, CChannelUnitsSettings* units);
    // Computed channels take the ids 128 to 255: false once all 128 exist.
    bool HasRoomForCompChannel() const { return m_comp_units.size() < MAX_COMP_CHANNELS; }

    // The settings section: header part, then settings part. A display time below 0 leaves out
    // the display line. Returns 0.
    int WriteFile(wxOutputStream& stream, double display_time, long cursor1, long cursor2) const;
    // Resets the record and reads both parts; returns 0. With a cache, a units list whose text
    // the cache holds from an earlier reading (of another block of the same file) is not read
    // again: this record shares the list read then.
    int ReadFile(wxInputStream& stream, double& display_time, long& cursor1, long& cursor2,
                 CUnitsListCache* cache = nullptr);
    // The header part; 0, or 15 when the stream is not ready for writing.
    int WriteAcquisitionHeader(wxOutputStream& stream) const;
    // The header part of the recording's buffer file, in that file's own number notation, as
    // UTF-8 bytes. Waits up to ten checks 50 ms apart for the stream to become ready; 15 when it
    // does not.
    int WriteAcquisitionHeader(std::ostream& stream) const;
    // Reads the header part; 0, or 25 when its channel count differs from the used sets.
    int ReadAcquisitionHeader(wxInputStream& stream);

    // Readable reports; a negative time means m_num_ch_points / m_speed and, in the general
    // report, adds the computed channels' function summaries.
    void GetGeneralProperties(wxString& text, double time) const;
    void GetERGProperties(wxString& text, double time) const;

    double m_version;
    double m_speed;
    double m_device_parameter;
    std::bitset<64> m_analog_ch_used;
    std::bitset<32> m_dac_ch_used;
    std::bitset<4> m_din_ch_used;
    std::bitset<256> m_ch_displayed;
    // Bit k set: a device's channels end before index k (run-time data, kept by Reset).
    std::bitset<65> m_analog_device_marks;
    std::bitset<33> m_dac_device_marks;
    std::bitset<5> m_din_device_marks;
    int m_start_mode;
    int m_trigger_channel;
    int m_stop_mode;
    float m_stop_mode_time;
    int m_trigger_option;
    float m_trigger_high;
    float m_trigger_low;
    float m_start_mode_time;
    int m_start_stimulator;
    int m_acq_mode;
    wxString m_block_name;
    int m_sweep_count;
    float m_sweep_delay;
    int m_sweep_wait_points;
    int m_audio_channel;
    unsigned m_sweep_group;
    wxDateTime m_start_datetime;
    int m_num_analog_ch;
    int m_num_dac_ch;
    int m_num_din_ch;
    int m_num_dout_ch;
    float m_max_speed;
    bool m_device_option;
    wxString m_hardware_name;
    wxString m_hardware_serial;
    int m_num_ch_points;
    int m_binary_data;
    // The units records of one kind of channel: 0 analog inputs, 1 outputs, 2 digital inputs,
    // 3 computed channels; null for any other kind.
    std::vector<CChannelUnitsSettings>* UnitsOfKind(int kind)
    {
        switch (kind) {
        case 0: return &m_analog_units.Edit();
        case 1: return &m_dac_units.Edit();
        case 2: return &m_din_units.Edit();
        case 3: return &m_comp_units.Edit();
        default: return nullptr;
        }
    }
    const std::vector<CChannelUnitsSettings>* UnitsOfKind(int kind) const
    {
        return const_cast<CAcquisitionSettings*>(this)->UnitsOfKind(kind);
    }

    // The units lists: the blocks of a file whose settings hold the same list share it.
    using UnitsList = SharedList<CChannelUnitsSettings>;
    UnitsList m_analog_units;
    UnitsList m_dac_units;
    UnitsList m_din_units;
    UnitsList m_comp_units;
    std::vector<CCompChannelSettings> m_comp_settings;
    std::vector<CDacChannelSettings> m_dac_settings;
    std::vector<CTvxOnlineCalcData*>* m_online_calc_data;

private:
    void CopyFrom(const CAcquisitionSettings& other);
};

// The units lists the readings of one file have met, by their text (see ReadFile). Only lists
// read from memory are kept; a cache serves one reading of one file (the records' default texts
// follow the language of the moment).
class CUnitsListCache
{
public:
    // The list of `kind` (0 to 3, as UnitsOfKind) read from `text`, or null.
    const CAcquisitionSettings::UnitsList* Find(int kind, std::string_view text) const
    {
        const auto found = m_lists[Kind(kind)].find(text);
        return found == m_lists[Kind(kind)].end() ? nullptr : &found->second;
    }
    // Keeps the list as shared; returns the one kept.
    const CAcquisitionSettings::UnitsList& Add(int kind, std::string_view text, CAcquisitionSettings::UnitsList list)
    {
        list.Share();
        return m_lists[Kind(kind)].emplace(std::string(text), std::move(list)).first->second;
    }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    static size_t Kind(int kind) { return static_cast<size_t>(kind) & 3u; }

    std::unordered_map<std::string, CAcquisitionSettings::UnitsList, Hash, std::equal_to<>> m_lists[4];
};

// The settings record of one computed channel: which function it computes, from which source
// channels, with which parameters and under which label. Record k belongs to channel 128 + k.
#pragma once

#include <bitset>
#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

class CChannelUnitsSettings;
class CTvxOnlineCalcData;

class CCompChannelSettings
{
public:
    CCompChannelSettings();
    virtual ~CCompChannelSettings() = default;
    CCompChannelSettings(const CCompChannelSettings&) = default;
    CCompChannelSettings& operator=(const CCompChannelSettings&) = default;

    // Appends the record's text block to the acquisition settings section; returns 1.
    int WriteHeader(wxOutputStream& stream) const;
    // Reads one block into the record: 1 after a block (or at the end of the stream), 0 at the
    // line that ends the list of blocks. Fields without a line keep their values.
    int ReadHeader(wxInputStream& stream);
    // Appends a readable summary of the function, its sources and parameters; returns 1.
    int WriteSetting(wxString& text) const;

    // Called on the record a channel was last computed with: non-zero when the channel must be
    // computed again for `incoming`, that is when the sources, the function, the parameters
    // (not the sampling rate), the expression or the extra parameters differ, or when a source's
    // bit is set in `changed`. The label and the borrowed pointers are not compared.
    int NeedsUpdate(const CCompChannelSettings& incoming, const std::bitset<256>& changed) const;

    // Brings the channel in line with its source A (m_units[0], when set): a label of the form
    // "short name(source title)" names the source's current title, and a unit that follows from the
    // source's unit (a derivative's "<unit>/s", an integral's "<unit>.s", a filter's "<unit>" …)
    // is made from the source's current unit, unless the user gave the channel a unit of its own
    // (`own_units` unit differs from its default). True when anything changed.
    bool FollowSource(CChannelUnitsSettings* own_units);
    // Carries the channel's display range along when its source A (m_units[0], already holding its
    // new calibration) was calibrated anew from (old_slope, old_offset), so the trace computed
    // from the new values stays where it was on the strip: a channel in the source's own unit that
    // passes the source's level (a time shift, smoothing, a low-pass filter) maps its range as the
    // source's range is mapped; one that keeps only changes (a derivative, an integral, a rate, a
    // band-pass filter) scales it by the slopes' ratio, a squared one by its square. Only where the
    // unit follows the source (see FollowSource). True when the range changed.
    bool FollowSourceRange(CChannelUnitsSettings* own_units, double old_slope, double old_offset) const;

    // A copy of toolbar calculation record `type` (1 PV loop … 5 OSB) with its sampling rate set
    // to m_param[0]. m_online_calc_data must be set.
    CTvxOnlineCalcData GetOnlineCalcData(int type) const;

    // Source channels A to D as channel ids 0 … 255; -1 when not used.
    int m_raw_ch[4];
    // Function number (0 … 20 the catalogue families, 100 … 103 the toolbar outputs, -1 none).
    int m_fn_type;
    int m_sub_fn_type;
    // m_param[0] is the sampling rate of the source data in samples per second; the others are
    // the function's parameters.
    double m_param[5];
    std::vector<double> m_extra_param;
    // Expression of Channel Math and cross-time channels.
    wxString m_fn_str;
    // Function label shown as the channel's title.
    wxString m_label;
    // Periodic thresholds in percent that were chosen with no data in view (an empty chart): the
    // axis they would be taken from says nothing about the signal, so the next recording takes
    // them from the range of its first screen of data (`m_first_data_rows` rows, set by the
    // recording) and the record then holds them as absolute thresholds. Settings and data files
    // keep the flag (a PERCENT_OF_FIRST_DATA line, only when set); the row count is the recording's.
    bool m_percent_of_first_data = false;
    long m_first_data_rows = 0;
    // Units settings of sources A to D and the data module's toolbar calculation records;
    // borrowed, never written to files.
    CChannelUnitsSettings* m_units[4];
    std::vector<CTvxOnlineCalcData*>* m_online_calc_data;
};

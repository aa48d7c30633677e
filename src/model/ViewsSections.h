// The sections of the views entry that follow the views: the function column lists of the
// analysis, XY, FFT and online-XY windows, the saved display times and the records of the five
// live toolbar calculations.
#pragma once

#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

class CTvxOnlineCalcData;

// One function column of an analysis, XY, FFT or online-XY window.
struct FN_STRUCT
{
    // Family in the window's function catalogue (-1 none) and the function within it.
    int m_family = 0;
    int m_function = 0;
    // Column width in pixels; 70 for a new column.
    int m_width = 70;
    wxString m_label;

    bool operator==(const FN_STRUCT& other) const
    {
        return m_family == other.m_family && m_function == other.m_function &&
               m_width == other.m_width && m_label == other.m_label;
    }
};

// The four function lists, in the order they are saved.
enum class FnListKind { AnalysisWindow, XYWindow, FFTWindow, OnlineXY };

void WriteFunctionList(wxOutputStream& out, FnListKind kind, const std::vector<FN_STRUCT>& list);
// Searches for the list's count keyword; when found, replaces the list. False when the keyword
// was not found before the end of the stream (the list is then unchanged).
bool ReadFunctionList(wxInputStream& in, FnListKind kind, std::vector<FN_STRUCT>& list);

void WriteDisplayTimes(wxOutputStream& out, const std::vector<double>& times);
bool ReadDisplayTimes(wxInputStream& in, std::vector<double>& times);

// The five toolbar calculations, in the order they are saved.
enum class OnlineCalcKind { PVLoop, BloodPressure, MetabolicCart, MixingChamber, OSB };
constexpr int NUM_ONLINE_CALC_KINDS = 5;
// Column widths a record keeps after reading (20, 17, 13, 12, 10).
int OnlineCalcWidthCount(OnlineCalcKind kind);
// Most output indexes in use that are written and read; -1 when there is no limit.
int OnlineCalcValuesLimit(OnlineCalcKind kind);

void WriteOnlineCalcRecord(wxOutputStream& out, OnlineCalcKind kind, const CTvxOnlineCalcData& record);
// Searches for the record's header keyword; when found, reads the record up to its end line.
// False when the header was not found (the record is then unchanged).
bool ReadOnlineCalcRecord(wxInputStream& in, OnlineCalcKind kind, CTvxOnlineCalcData& record);

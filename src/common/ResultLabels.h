// Column vocabulary of every per-cycle result table: per analysis a table of long labels (menus,
// column choices), one of short labels (grid, result bar and export headings) and, where the
// analysis has one, one of units, all indexed by the result column and of equal length.
//
// The tables hold the English texts, blanks included (they pad narrow columns), and are shown as
// stored; they are marked for the message catalogue except four short labels (" # " of PV loop
// column 0, "#" and "Time" of blood-pressure columns 0 and 1, "#" of ECG column 0). They are
// constant objects; do not read them from the initialiser of another global object.
#pragma once

#include <wx/string.h>

inline constexpr int ONLINE_PVLOOP_COLUMNS = 27;
extern const wxString Online_PVLOOP_Long_Labels[ONLINE_PVLOOP_COLUMNS];
extern const wxString Online_PVLOOP_Short_Labels[ONLINE_PVLOOP_COLUMNS];
extern const wxString Online_PVLOOP_Units[ONLINE_PVLOOP_COLUMNS];

// Blood pressure: columns 0..7 common to the cycle, then four groups of BP_ITEMS_PER_PRESSURE
// columns, one per pressure channel ("P1:" .. "P4:" in front of the label), then three mark columns.
inline constexpr int ONLINE_BP_COLUMNS = 115;
inline constexpr int BP_FIRST_PRESSURE_COLUMN = 8;
inline constexpr int BP_ITEMS_PER_PRESSURE = 26;
inline constexpr int BP_PRESSURE_CHANNELS = 4;
extern const wxString Online_BP_Long_Labels[ONLINE_BP_COLUMNS];
extern const wxString Online_BP_Short_Labels[ONLINE_BP_COLUMNS];
extern const wxString Online_BP_Units[ONLINE_BP_COLUMNS];

inline constexpr int ONLINE_ECG_COLUMNS = 25;
extern const wxString Online_ECG_Long_Labels[ONLINE_ECG_COLUMNS];
extern const wxString Online_ECG_Short_Labels[ONLINE_ECG_COLUMNS];

inline constexpr int ONLINE_DR_COLUMNS = 7;
extern const wxString Online_DR_Long_Labels[ONLINE_DR_COLUMNS];
extern const wxString Online_DR_Short_Labels[ONLINE_DR_COLUMNS];

inline constexpr int ONLINE_NEURO_COLUMNS = 4;
extern const wxString Online_NEURO_Long_Labels[ONLINE_NEURO_COLUMNS];
extern const wxString Online_NEURO_Short_Labels[ONLINE_NEURO_COLUMNS];

inline constexpr int ONLINE_CA_COLUMNS = 19;
extern const wxString Online_CA_Long_Labels[ONLINE_CA_COLUMNS];
extern const wxString Online_CA_Short_Labels[ONLINE_CA_COLUMNS];
extern const wxString Online_CA_Units[ONLINE_CA_COLUMNS];

inline constexpr int ONLINE_AP_COLUMNS = 16;
extern const wxString Online_AP_Long_Labels[ONLINE_AP_COLUMNS];
extern const wxString Online_AP_Short_Labels[ONLINE_AP_COLUMNS];
extern const wxString Online_AP_Units[ONLINE_AP_COLUMNS];

inline constexpr int ONLINE_ERG_COLUMNS = 8;
extern const wxString Online_ERG_Long_Labels[ONLINE_ERG_COLUMNS];
extern const wxString Online_ERG_Short_Labels[ONLINE_ERG_COLUMNS];
extern const wxString Online_ERG_Units[ONLINE_ERG_COLUMNS];

inline constexpr int ONLINE_RESP_COLUMNS = 14;
extern const wxString Online_RESP_Long_Labels[ONLINE_RESP_COLUMNS];
extern const wxString Online_RESP_Short_Labels[ONLINE_RESP_COLUMNS];
extern const wxString Online_RESP_Units[ONLINE_RESP_COLUMNS];

inline constexpr int ONLINE_MB_COLUMNS = 18;
extern const wxString Online_MB_Long_Labels[ONLINE_MB_COLUMNS];
extern const wxString Online_MB_Short_Labels[ONLINE_MB_COLUMNS];
extern const wxString Online_MB_Units[ONLINE_MB_COLUMNS];

inline constexpr int ONLINE_MC_COLUMNS = 15;
extern const wxString Online_MC_Long_Labels[ONLINE_MC_COLUMNS];
extern const wxString Online_MC_Short_Labels[ONLINE_MC_COLUMNS];
extern const wxString Online_MC_Units[ONLINE_MC_COLUMNS];

inline constexpr int ONLINE_OSB_COLUMNS = 10;
extern const wxString Online_OSB_Long_Labels[ONLINE_OSB_COLUMNS];
extern const wxString Online_OSB_Short_Labels[ONLINE_OSB_COLUMNS];

// The label tables of one analysis; `units` is null for an analysis without a unit table.
struct CResultLabelTables
{
    const char* analysis; // an untranslated name for messages and tests
    const wxString* longLabels;
    const wxString* shortLabels;
    const wxString* units;
    int columns;
};
inline constexpr int RESULT_LABEL_TABLE_COUNT = 12;
extern const CResultLabelTables RESULT_LABEL_TABLES[RESULT_LABEL_TABLE_COUNT];

// Names of the analyses, in the order of the analysis button index of the display settings:
// 0 PV loop, 1 blood pressure, 2 ECG, 3 metabolic breath by breath, 4 metabolic mixing chamber,
// 5 dose response, 6 spike sorting ("Neuro"), 7 calcium transients, 8 action potentials, 9 ERG,
// 10 respiratory. Shown translated.
inline constexpr int ANALYSIS_NAME_COUNT = 11;
extern const wxString ANALYSIS_NAME_String[ANALYSIS_NAME_COUNT];

// The analysis settings records are kept under another index (analysis-type index): 0 PV loop,
// 1 blood pressure, 2 ECG, 3 and 4 metabolic, 5 dose response, 6 calcium transients, 7 action
// potential, 8 ERG, 9 respiratory, 10 spike sorting. These map one order onto the other; both
// return -1 for an index outside 0..10.
int AnalysisNameIndexForType(int analysisType);
int AnalysisTypeForNameIndex(int nameIndex);

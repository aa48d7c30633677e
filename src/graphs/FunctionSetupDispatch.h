// Which set-up dialog a computed channel's function opens from the main chart, how the dialog is
// filled and what OK stores: the choice made from the function and sub-function alone, without
// windows, plus the conversion of the time-shift parameter to and from the milliseconds the user
// types.
#pragma once

namespace chartfunctions {

// The set-up dialogs a computed channel can open.
enum class EFunctionDialog
{
    None,           // the function has nothing to set up
    NotImplemented, // an unknown function: "Not Yet Implemented" is logged
    TimeShift,      // the number prompt of the time-shift function
    Periodic,
    PeriodicHrv, // the periodic dialog over the source channel's samples (heart-rate variability)
    Integral,
    Vo2,
    Rer,
    Energy,
    Spirometer,
    MultiPoint,
    ChannelMath,
    NotchFilter,
    Filter,
    Smoothing,
    AutoCorrelation,
    Power,
    Cardiac,
    GainTelegraph,
    DigitalInputs,
    CrossTime,
    Template,
    PVLoopVolume,
    AdmittanceVolume,
    WallStress,
    Sonometry,
    OnlinePVLoop,    // the online set-up of the PV-loop and blood-pressure result bars
    OnlineMetabolic, // the online set-up of the two metabolic result bars
};

// How a dialog is filled; each form is one call of CChartDialogs.
enum class EDialogForm
{
    None,
    Record,   // the computed channel's record
    Settings, // the settings copy and the channel's index k
    Document, // the document, the settings copy and k
    Source,   // the record and the source channel's display channel
    Samples,  // the record and the source channel's samples scaled to 0..1
    Online,   // the document and an online slot
    Number,   // the toolkit's number prompt
};

// What OK stores.
enum class EStore
{
    Nothing,
    Record,            // the dialog writes the computed channel's record
    Settings,          // the dialog writes the settings copy
    SettingsWithIndex, // the dialog writes the settings copy at index k
    OnlineRecord,      // the dialog writes an online record of the document and the channel's record
    Parameter,         // the time shift in seconds goes to parameter 1
};

struct CFunctionSetup
{
    EFunctionDialog dialog = EFunctionDialog::None;
    EDialogForm form = EDialogForm::None;
    EStore store = EStore::Nothing;
    // Untranslated caption; empty without a dialog.
    const char* caption = "";
    // The sub-function the dialog is constructed with (also the window id of the VO2 dialog);
    // -1 when the dialog takes none.
    int construct_arg = -1;
    // The dialog needs the display channel of the record's first source channel.
    bool needs_raw = false;
    // ... and that channel's display samples scaled to 0..1.
    bool needs_samples = false;
    // The online slot (1 to 4) of the online set-up dialogs, else 0.
    int online_slot = 0;
};

// The set-up of `function` with `sub` (function 100 to 103: the four result-bar calculators).
CFunctionSetup FunctionSetupFor(int function, int sub);

// A readable name of the dialog, for trace lines and test reports.
const char* DialogName(EFunctionDialog dialog);

// The time-shift prompt's bounds, in milliseconds.
inline constexpr long TIME_SHIFT_MIN_MS = -100000;
inline constexpr long TIME_SHIFT_MAX_MS = 100000;

// The whole milliseconds offered for a shift of `seconds`: the integer part of 1000 × seconds,
// where a product within a millionth of a whole number counts as that number (so 0.57 s is
// offered as 570, not 569), kept inside the prompt's bounds; 0 for a value that is not finite.
long TimeShiftToMilliseconds(double seconds);
// The shift in seconds that `ms` typed milliseconds store.
double MillisecondsToTimeShift(long ms);

} // namespace chartfunctions

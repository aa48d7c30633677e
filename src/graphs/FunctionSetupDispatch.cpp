/*
 * Chooses a set-up from a function and sub-function number, and converts time shifts between
 * seconds and whole milliseconds. FunctionSetupFor is one switch whose branches build a
 * CFunctionSetup by value: Make fills in the dialog, form, store and caption, and small wrappers
 * add a sub-function, source needs or an online slot. Nothing here opens a window or keeps state,
 * so the same numbers give the same answer in whatever order the calls come.
 */
#include "graphs/FunctionSetupDispatch.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

namespace chartfunctions {

namespace {

using D = EFunctionDialog;
using F = EDialogForm;
using S = EStore;

// Keeps only the pointer to `caption`, so pass a string literal or other text that outlives the
// result. Fields not set here keep their defaults: construct_arg -1, no source needs, slot 0.
CFunctionSetup Make(D dialog, F form, S store, const char* caption)
{
    CFunctionSetup s;
    s.dialog = dialog;
    s.form = form;
    s.store = store;
    s.caption = caption;
    return s;
}

// Works on its own copy of the set-up, so it can wrap a Make call directly. A branch that skips it
// leaves construct_arg at -1, even where `sub` chose the dialog.
CFunctionSetup WithSub(CFunctionSetup s, int sub)
{
    s.construct_arg = sub;
    return s;
}

// Sets both flags together, so needs_samples is never true without needs_raw. In the switch below,
// the Samples form goes with true and the Source form with false.
CFunctionSetup NeedsRaw(CFunctionSetup s, bool samples)
{
    s.needs_raw = true;
    s.needs_samples = samples;
    return s;
}

CFunctionSetup Online(D dialog, const char* caption, int slot)
{
    CFunctionSetup s = Make(dialog, F::Online, S::OnlineRecord, caption);
    s.online_slot = slot;
    return s;
}

CFunctionSetup Nothing() { return {}; }

} // namespace

// wxTRANSLATE only marks a caption for the message catalogue and yields the literal unchanged, so
// the caller has to translate it before showing it.
CFunctionSetup FunctionSetupFor(int function, int sub)
{
    switch (function) {
    case 1: return Make(D::Periodic, F::Document, S::Record, wxTRANSLATE("Periodic Setup"));
    case 2: return Make(D::Integral, F::Record, S::Record, wxTRANSLATE("Integral Setup"));
    case 3: return Nothing();
    case 4:
        if (sub == 3 || sub == 4)
            return WithSub(Make(D::Vo2, F::Document, S::Settings, wxTRANSLATE("Metabolic Output Calculation Dialog")),
                           sub);
        if (sub == 5)
            return Make(D::Rer, F::Settings, S::Settings, wxTRANSLATE("RER Calculation Dialog"));
        if (sub == 6)
            return Make(D::Energy, F::Settings, S::Settings, wxTRANSLATE("Metabolic Energy Estimation Dialog"));
        // Takes every sub-function not caught above, negative ones included: 0, 1, 2 and 7 all
        // land here and are passed on to the dialog.
        return WithSub(Make(D::Spirometer, F::Document, S::Record, wxTRANSLATE("Spirometer Calibration Dialog")), sub);
    case 5:
        return NeedsRaw(Make(D::MultiPoint, F::Source, S::SettingsWithIndex,
                             wxTRANSLATE("Multipoint Units Conversion Dialog")),
                        false);
    case 6: return Make(D::ChannelMath, F::Settings, S::Settings, wxTRANSLATE("Channel Math Setup Dialog"));
    case 7:
        if (sub == 1)
            return Make(D::NotchFilter, F::Record, S::Record, wxTRANSLATE("Notch Filter Dialog"));
        return Make(D::Filter, F::Record, S::Record, wxTRANSLATE("Filter Setup Dialog"));
    case 8: return Make(D::Smoothing, F::Record, S::Record, wxTRANSLATE("Smoothing Dialog"));
    case 9:
        return NeedsRaw(Make(D::AutoCorrelation, F::Samples, S::Record, wxTRANSLATE("AutoCorrelation Dialog")), true);
    case 10: return Make(D::Power, F::Record, S::Record, wxTRANSLATE("Power Setup Dialog"));
    case 11:
        if (sub >= 0 && sub <= 4)
            return Make(D::Cardiac, F::Settings, S::Settings, wxTRANSLATE("Cardiac Setup"));
        // Sub-functions 5 to 7 read the source samples, unlike 0 to 4, which work from the
        // settings copy. A negative value or one above 7 has no set-up.
        if (sub >= 5 && sub <= 7)
            return NeedsRaw(Make(D::PeriodicHrv, F::Samples, S::Record, wxTRANSLATE("Periodic Setup")), true);
        return Nothing();
    case 12: return Nothing();
    case 13: return Make(D::GainTelegraph, F::Settings, S::Settings, wxTRANSLATE("Gain Telegraph Dialog"));
    case 14: return Make(D::DigitalInputs, F::Settings, S::Settings, wxTRANSLATE("Digital Inputs"));
    case 15: return Make(D::CrossTime, F::Settings, S::Settings, wxTRANSLATE("Cross Time Channel Setup Dialog"));
    case 16: return NeedsRaw(Make(D::Template, F::Source, S::Record, wxTRANSLATE("Template Match Dialog")), false);
    case 17:
        if (sub == 0 || sub == 1)
            return WithSub(Make(D::PVLoopVolume, F::Document, S::Settings,
                                wxTRANSLATE("PVLoop Volume Simple Calibration")),
                           sub);
        if (sub >= 2 && sub <= 4)
            return WithSub(Make(D::AdmittanceVolume, F::Settings, S::Settings,
                                wxTRANSLATE("Admittance Volume Calculation Dialog")),
                           sub);
        // Open-ended upwards, so only a negative sub-function reaches the return after it.
        if (sub >= 5)
            return Make(D::WallStress, F::Settings, S::Settings, wxTRANSLATE("Wall Stress Dialog"));
        return Nothing();
    case 18: return Make(D::TimeShift, F::Number, S::Parameter, wxTRANSLATE("Time Shift Channel Dialog"));
    case 19: return Nothing();
    case 20:
        if (sub == 0)
            return Make(D::Sonometry, F::Settings, S::Settings, wxTRANSLATE("Sonometry Dialog"));
        return Nothing();
    // The slot is the function number less 99, so 100 to 103 give 1 to 4. Slots sharing a dialog
    // are told apart by this number alone.
    case 100: return Online(D::OnlinePVLoop, wxTRANSLATE("Online Calculation Setup"), 1);
    case 101: return Online(D::OnlinePVLoop, wxTRANSLATE("Online Calculation Setup"), 2);
    case 102: return Online(D::OnlineMetabolic, wxTRANSLATE("Online Metabolic Calculations Setup"), 3);
    case 103: return Online(D::OnlineMetabolic, wxTRANSLATE("Online Metabolic Calculations Setup"), 4);
    // Differs from Nothing() only in the dialog value, which lets the caller tell an unknown
    // function from a known one without a set-up.
    default: return Make(D::NotImplemented, F::None, S::Nothing, "");
    }
}

const char* DialogName(EFunctionDialog dialog)
{
    switch (dialog) {
    case D::None: return "none";
    case D::NotImplemented: return "not implemented";
    case D::TimeShift: return "time shift";
    case D::Periodic: return "periodic";
    case D::PeriodicHrv: return "periodic (samples)";
    case D::Integral: return "integral";
    case D::Vo2: return "VO2";
    case D::Rer: return "RER";
    case D::Energy: return "energy";
    case D::Spirometer: return "spirometer";
    case D::MultiPoint: return "multipoint";
    case D::ChannelMath: return "channel math";
    case D::NotchFilter: return "notch filter";
    case D::Filter: return "filter";
    case D::Smoothing: return "smoothing";
    case D::AutoCorrelation: return "autocorrelation";
    case D::Power: return "power";
    case D::Cardiac: return "cardiac";
    case D::GainTelegraph: return "gain telegraph";
    case D::DigitalInputs: return "digital inputs";
    case D::CrossTime: return "cross time";
    case D::Template: return "template";
    case D::PVLoopVolume: return "PV-loop volume";
    case D::AdmittanceVolume: return "admittance volume";
    case D::WallStress: return "wall stress";
    case D::Sonometry: return "sonometry";
    case D::OnlinePVLoop: return "online PV loop";
    case D::OnlineMetabolic: return "online metabolic";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "?";
}

long TimeShiftToMilliseconds(double seconds)
{
    const double ms = seconds * 1000.0;
    // Tested after multiplying, so a finite input whose product overflows also gives 0 rather than
    // a bound.
    if (!std::isfinite(ms))
        return 0;
    const double nearest = std::round(ms);
    // 0.57 * 1000 can fall just under 570 in binary, and plain truncation would give 569. Beyond
    // the tolerance the fraction is dropped towards zero: 1.2345678 s gives 1234, and -0.0015 s
    // gives -1.
    const double whole = std::fabs(ms - nearest) <= 1e-6 ? nearest : std::trunc(ms);
    // Clamp before the cast, because converting a double outside the range of long is undefined.
    // 200 s becomes 200000 and is cut to 100000.
    return static_cast<long>(
        std::clamp(whole, static_cast<double>(TIME_SHIFT_MIN_MS), static_cast<double>(TIME_SHIFT_MAX_MS)));
}

// Applies no bounds of its own. Whole milliseconds within the prompt's range survive the trip back
// through TimeShiftToMilliseconds, whose tolerance absorbs the rounding of this division.
double MillisecondsToTimeShift(long ms)
{
    return static_cast<double>(ms) / 1000.0;
}

} // namespace chartfunctions

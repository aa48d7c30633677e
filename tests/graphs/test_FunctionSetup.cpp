/*
 * Checks function setup against tables of expected values: which dialog, form, store and caption
 * belong to a function and sub-function number, and how a time shift converts between seconds and
 * whole milliseconds. Each test walks its table, calls the free function under test and compares
 * the result with the row. No state passes between rows or tests, so rows can be added or
 * reordered freely. The checks are EXPECT macros, which let the loop go on after a failure, so one
 * run reports each wrong row.
 */
#include "graphs/FunctionSetupDispatch.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace chartfunctions;
using D = EFunctionDialog;
using F = EDialogForm;
using S = EStore;

// The table fills this struct by position, so the member order must match the initializers.
// Swapping two members of the same type, such as construct_arg and slot, would still compile and
// silently check the wrong values.
struct Row
{
    int function;
    int sub;
    D dialog;
    F form;
    S store;
    // Empty in the rows that expect no dialog, both None and NotImplemented.
    const char* caption;
    // Repeats sub where the dialog is built with it, as in 4/3, which expects 3. Elsewhere it is
    // -1, because 0 is a real argument (4/0 and 17/0).
    int construct_arg;
    // True in the rows with form Source or Samples.
    bool needs_raw;
    // True only for form Samples, and needs_raw is then true as well.
    bool needs_samples;
    // Functions 100 to 103 expect slots 1 to 4, and the others 0. The sub number has no part in
    // it: 101/3 still expects 2.
    int slot;
};

TEST(FunctionSetup, EveryFunctionChoosesItsDialog)
{
    // Where sub matters, rows sit on both sides of a change: function 11 expects Cardiac at 4,
    // PeriodicHrv at 5 and 7, and None at 8 and -1. None marks a known function without a dialog,
    // while NotImplemented marks numbers outside the known ones, such as 0, 21 and 104.
    const Row rows[] = {
        {1, 0, D::Periodic, F::Document, S::Record, "Periodic Setup", -1, false, false, 0},
        {1, 7, D::Periodic, F::Document, S::Record, "Periodic Setup", -1, false, false, 0},
        {2, 3, D::Integral, F::Record, S::Record, "Integral Setup", -1, false, false, 0},
        {3, 0, D::None, F::None, S::Nothing, "", -1, false, false, 0},
        {4, 3, D::Vo2, F::Document, S::Settings, "Metabolic Output Calculation Dialog", 3, false, false, 0},
        {4, 4, D::Vo2, F::Document, S::Settings, "Metabolic Output Calculation Dialog", 4, false, false, 0},
        {4, 5, D::Rer, F::Settings, S::Settings, "RER Calculation Dialog", -1, false, false, 0},
        {4, 6, D::Energy, F::Settings, S::Settings, "Metabolic Energy Estimation Dialog", -1, false, false, 0},
        {4, 0, D::Spirometer, F::Document, S::Record, "Spirometer Calibration Dialog", 0, false, false, 0},
        {4, 8, D::Spirometer, F::Document, S::Record, "Spirometer Calibration Dialog", 8, false, false, 0},
        {5, 2, D::MultiPoint, F::Source, S::SettingsWithIndex, "Multipoint Units Conversion Dialog", -1, true, false, 0},
        {6, 0, D::ChannelMath, F::Settings, S::Settings, "Channel Math Setup Dialog", -1, false, false, 0},
        {7, 1, D::NotchFilter, F::Record, S::Record, "Notch Filter Dialog", -1, false, false, 0},
        {7, 0, D::Filter, F::Record, S::Record, "Filter Setup Dialog", -1, false, false, 0},
        {7, 2, D::Filter, F::Record, S::Record, "Filter Setup Dialog", -1, false, false, 0},
        {8, 1, D::Smoothing, F::Record, S::Record, "Smoothing Dialog", -1, false, false, 0},
        {9, 0, D::AutoCorrelation, F::Samples, S::Record, "AutoCorrelation Dialog", -1, true, true, 0},
        {10, 0, D::Power, F::Record, S::Record, "Power Setup Dialog", -1, false, false, 0},
        {11, 0, D::Cardiac, F::Settings, S::Settings, "Cardiac Setup", -1, false, false, 0},
        {11, 4, D::Cardiac, F::Settings, S::Settings, "Cardiac Setup", -1, false, false, 0},
        {11, 5, D::PeriodicHrv, F::Samples, S::Record, "Periodic Setup", -1, true, true, 0},
        {11, 7, D::PeriodicHrv, F::Samples, S::Record, "Periodic Setup", -1, true, true, 0},
        {11, 8, D::None, F::None, S::Nothing, "", -1, false, false, 0},
        {11, -1, D::None, F::None, S::Nothing, "", -1, false, false, 0},
        {12, 2, D::None, F::None, S::Nothing, "", -1, false, false, 0},
        {13, 0, D::GainTelegraph, F::Settings, S::Settings, "Gain Telegraph Dialog", -1, false, false, 0},
        {14, 0, D::DigitalInputs, F::Settings, S::Settings, "Digital Inputs", -1, false, false, 0},
        {15, 0, D::CrossTime, F::Settings, S::Settings, "Cross Time Channel Setup Dialog", -1, false, false, 0},
        {16, 0, D::Template, F::Source, S::Record, "Template Match Dialog", -1, true, false, 0},
        {17, 0, D::PVLoopVolume, F::Document, S::Settings, "PVLoop Volume Simple Calibration", 0, false, false, 0},
        {17, 1, D::PVLoopVolume, F::Document, S::Settings, "PVLoop Volume Simple Calibration", 1, false, false, 0},
        {17, 2, D::AdmittanceVolume, F::Settings, S::Settings, "Admittance Volume Calculation Dialog", 2, false, false, 0},
        {17, 4, D::AdmittanceVolume, F::Settings, S::Settings, "Admittance Volume Calculation Dialog", 4, false, false, 0},
        {17, 5, D::WallStress, F::Settings, S::Settings, "Wall Stress Dialog", -1, false, false, 0},
        {17, 9, D::WallStress, F::Settings, S::Settings, "Wall Stress Dialog", -1, false, false, 0},
        {18, 0, D::TimeShift, F::Number, S::Parameter, "Time Shift Channel Dialog", -1, false, false, 0},
        {19, 0, D::None, F::None, S::Nothing, "", -1, false, false, 0},
        {20, 0, D::Sonometry, F::Settings, S::Settings, "Sonometry Dialog", -1, false, false, 0},
        {20, 1, D::None, F::None, S::Nothing, "", -1, false, false, 0},
        {100, 0, D::OnlinePVLoop, F::Online, S::OnlineRecord, "Online Calculation Setup", -1, false, false, 1},
        {101, 3, D::OnlinePVLoop, F::Online, S::OnlineRecord, "Online Calculation Setup", -1, false, false, 2},
        {102, 0, D::OnlineMetabolic, F::Online, S::OnlineRecord, "Online Metabolic Calculations Setup", -1, false, false, 3},
        {103, 0, D::OnlineMetabolic, F::Online, S::OnlineRecord, "Online Metabolic Calculations Setup", -1, false, false, 4},
        {0, 0, D::NotImplemented, F::None, S::Nothing, "", -1, false, false, 0},
        {21, 0, D::NotImplemented, F::None, S::Nothing, "", -1, false, false, 0},
        {-5, 0, D::NotImplemented, F::None, S::Nothing, "", -1, false, false, 0},
        {104, 0, D::NotImplemented, F::None, S::Nothing, "", -1, false, false, 0},
    };
    for (const Row& r : rows) {
        const CFunctionSetup s = FunctionSetupFor(r.function, r.sub);
        // Names the row in a failure message, for example "11/5".
        const std::string where = std::to_string(r.function) + "/" + std::to_string(r.sub);
        // Comparing names rather than enum values makes a failure readable, and the std::string
        // makes it a comparison of text, not of pointers.
        EXPECT_EQ(DialogName(s.dialog), std::string(DialogName(r.dialog))) << where;
        EXPECT_EQ(s.form, r.form) << where;
        EXPECT_EQ(s.store, r.store) << where;
        // r.caption is a char pointer, so one side must be a std::string for the characters to be
        // compared.
        EXPECT_EQ(std::string(s.caption), r.caption) << where;
        EXPECT_EQ(s.construct_arg, r.construct_arg) << where;
        EXPECT_EQ(s.needs_raw, r.needs_raw) << where;
        EXPECT_EQ(s.needs_samples, r.needs_samples) << where;
        EXPECT_EQ(s.online_slot, r.slot) << where;
    }
}

TEST(FunctionSetup, TimeShiftInMilliseconds)
{
    // Fractions of a millisecond are cut toward zero: 0.0009 s is 0.9 ms and gives 0, and -0.0015
    // s is -1.5 ms and gives -1, not -2. Finite values are limited to 100000 ms either way, so 250
    // s gives 100000. NaN and infinity give 0 instead of a limit; converting them straight to an
    // integer would be undefined.
    const struct
    {
        double seconds;
        long ms;
    } offered[] = {{0.25, 250},  {-0.3, -300},   {0.57, 570},    {0.0009, 0},       {-0.0015, -1},
                   {100.0, 100000}, {250.0, 100000}, {-1e9, -100000}, {std::numeric_limits<double>::quiet_NaN(), 0},
                   {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : offered)
        EXPECT_EQ(TimeShiftToMilliseconds(c.seconds), c.ms) << c.seconds;
    // The way back divides by 1000. Since -0.3 has no exact binary form, the comparison allows a
    // few units in the last place.
    EXPECT_DOUBLE_EQ(MillisecondsToTimeShift(-300), -0.3);
    // The round trip after this needs care because of the cut toward zero: a product landing just
    // below 57 would come back as 56.
    EXPECT_DOUBLE_EQ(MillisecondsToTimeShift(250), 0.25);
    // What is stored is offered again unchanged.
    for (long ms : {-100000L, -999L, -1L, 0L, 1L, 57L, 570L, 99999L})
        EXPECT_EQ(TimeShiftToMilliseconds(MillisecondsToTimeShift(ms)), ms) << ms;
}

} // namespace

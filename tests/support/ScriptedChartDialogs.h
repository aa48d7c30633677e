// The chart windows' foreign dialogs answered from a script: every call is recorded with its
// arguments, and each family answers OK or Cancel as set, applying the scripted edits on OK.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "graphs/CChartDialogs.h"
#include "model/CAcquisitionSettings.h"
#include "model/CChannelMode.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"

namespace testsupport {

// Answers the chart windows' dialogs without opening a window. Each override first appends a
// ChartDialogCall to `calls` and only then looks at `answer`, so a cancelled dialog is on record
// too. Cancel returns false and leaves the caller's references as they were; OK copies the
// scripted values into them or runs an edit callback on the caller's own object. The set-up
// dialogs share Setup for the record and Finish for the answer. A test sets `answer` and the
// scripted values before the code it drives asks for a dialog, and reads `calls` afterwards.
struct ChartDialogCall
{
    std::string call;    // the CChartDialogs call
    std::string dialog;  // chartfunctions::DialogName of the set-up dialogs
    std::string caption; // the caption passed (set-up dialogs)
    // Stays -1 unless SetupFunctionSettings or SetupFunctionDocument fills it.
    int construct_arg = -1;
    int k = -1;
    int slot = 0;
    // SimpleUnits and AdvancedUnits fill c1 and c2; a -2 in both after another dialog means that
    // it passes neither.
    long c1 = -2;
    long c2 = -2;
    // This and the two pointers below are the caller's, kept without ownership: compare them
    // freely, but follow them only while the caller's object still lives.
    CDisplayChannel* channel = nullptr;
    CPtlDocument* document = nullptr;
    CTvxOnlineCalcData* online = nullptr;
    // A copy, so it can be read after the caller's buffer is gone; empty when the call passed a
    // null pointer or a count of 0 or less.
    std::vector<float> samples;
    wxString unit_name;
    double ymax = 0.0;
    double ymin = 0.0;
    int selected = 0;
    int mode_type = 0;
    size_t mode_count = 0;
};

class ScriptedChartDialogs : public CChartDialogs
{
public:
    bool SimpleUnits(wxWindow*, CDisplayChannel* channel, long c1, long c2, double& slope, double& offset,
                     wxString& unit_name, bool& all_blocks, bool& new_data, const wxString&) override
    {
        ChartDialogCall& c = Record("SimpleUnits");
        c.channel = channel;
        c.c1 = c1;
        c.c2 = c2;
        if (!answer)
            return false;
        slope = simple_slope;
        offset = simple_offset;
        unit_name = simple_unit;
        all_blocks = simple_all;
        new_data = simple_new;
        return true;
    }
    bool AdvancedUnits(wxWindow*, CDisplayChannel* channel, long c1, long c2, CChannelUnitsSettings& units,
                       bool& all_blocks, bool& next_block) override
    {
        ChartDialogCall& c = Record("AdvancedUnits");
        c.channel = channel;
        c.c1 = c1;
        c.c2 = c2;
        if (!answer)
            return false;
        // An unset callback is skipped, since calling an empty std::function throws; `units` then
        // stays as passed while the two flags below are still written.
        if (edit_units)
            edit_units(units);
        all_blocks = advanced_all;
        next_block = advanced_next;
        return true;
    }
    bool Normalization(wxWindow*, CDisplayChannel* channel) override
    {
        Record("Normalization").channel = channel;
        return answer;
    }
    bool InputManager(wxWindow*, const std::vector<CChannelMode>& modes, int selected, int mode_type,
                      std::vector<CChannelMode>& edited, int& chosen) override
    {
        ChartDialogCall& c = Record("InputManager");
        c.selected = selected;
        c.mode_type = mode_type;
        c.mode_count = modes.size();
        // Replaced at each call, a cancelled one included, so it holds the latest list only;
        // `mode_count` in each record keeps the earlier sizes.
        shown_modes = modes;
        if (!answer)
            return false;
        // With nothing scripted, OK hands back an empty list and mode 0, so a test that answers OK
        // normally fills `edited_modes` first.
        edited = edited_modes;
        chosen = chosen_mode;
        return true;
    }
    bool SetupFunctionRecord(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record) override
    {
        Setup("SetupFunctionRecord", which, caption);
        // No settings are passed to this dialog, so `edit_settings` does not run here even when it
        // is set.
        return Finish(&record, nullptr, -1);
    }
    bool SetupFunctionSettings(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CAcquisitionSettings& copy, int k) override
    {
        ChartDialogCall& c = Setup("SetupFunctionSettings", which, caption);
        c.construct_arg = construct_arg;
        c.k = k;
        return Finish(nullptr, &copy, k);
    }
    bool SetupFunctionDocument(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CPtlDocument* document, CAcquisitionSettings& copy, int k,
                               CCompChannelSettings& record) override
    {
        ChartDialogCall& c = Setup("SetupFunctionDocument", which, caption);
        c.construct_arg = construct_arg;
        c.document = document;
        c.k = k;
        // Both callbacks can run here, `edit_record` first and `edit_settings` second.
        return Finish(&record, &copy, k);
    }
    bool SetupFunctionSource(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record, CDisplayChannel* source, CAcquisitionSettings& copy,
                             int k) override
    {
        ChartDialogCall& c = Setup("SetupFunctionSource", which, caption);
        c.channel = source;
        c.k = k;
        return Finish(&record, &copy, k);
    }
    bool SetupFunctionSamples(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                              CCompChannelSettings& record, const wxString& unit_name, double ymax, double ymin,
                              const float* samples, int count, bool) override
    {
        ChartDialogCall& c = Setup("SetupFunctionSamples", which, caption);
        c.unit_name = unit_name;
        c.ymax = ymax;
        c.ymin = ymin;
        // A null pointer or a negative count must not reach assign, which would read from a range
        // that does not exist.
        if (samples && count > 0)
            c.samples.assign(samples, samples + count);
        return Finish(&record, nullptr, -1);
    }
    bool SetupOnlineCalculation(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                                CPtlDocument* document, int slot, CTvxOnlineCalcData* online,
                                CCompChannelSettings& record) override
    {
        ChartDialogCall& c = Setup("SetupOnlineCalculation", which, caption);
        c.document = document;
        c.slot = slot;
        c.online = online;
        return Finish(&record, nullptr, -1);
    }

    // The answer of every dialog: OK (true) or Cancel.
    bool answer = false;
    // Simple units: what the dialog gives back.
    double simple_slope = 1.0;
    double simple_offset = 0.0;
    wxString simple_unit;
    bool simple_all = false;
    bool simple_new = true;
    // Advanced units.
    std::function<void(CChannelUnitsSettings&)> edit_units;
    bool advanced_all = false;
    bool advanced_next = true;
    // Input manager.
    std::vector<CChannelMode> shown_modes;
    std::vector<CChannelMode> edited_modes;
    int chosen_mode = 0;
    // Set-up dialogs: edits applied on OK to what the dialog writes.
    std::function<void(CCompChannelSettings&)> edit_record;
    // Its second argument is the `k` the dialog was called with, so one callback can serve calls
    // for different values of `k`.
    std::function<void(CAcquisitionSettings&, int)> edit_settings;

    // In order of call over all the dialogs; nothing here empties it, so a test that checks in
    // stages clears it or counts on from the earlier size.
    std::vector<ChartDialogCall> calls;

private:
    // The reference points into `calls` and holds only until the next Record, because growing the
    // vector may move its elements. Callers fill the entry at once and do not keep it.
    ChartDialogCall& Record(const char* name)
    {
        calls.emplace_back();
        calls.back().call = name;
        return calls.back();
    }
    ChartDialogCall& Setup(const char* name, chartfunctions::EFunctionDialog which, const wxString& caption)
    {
        ChartDialogCall& c = Record(name);
        c.dialog = chartfunctions::DialogName(which);
        c.caption = caption.utf8_string();
        return c;
    }
    // Pointers instead of references let a dialog without a record or without settings pass null,
    // which skips that edit. With neither callback set, OK still returns true and changes nothing.
    bool Finish(CCompChannelSettings* record, CAcquisitionSettings* copy, int k)
    {
        if (!answer)
            return false;
        if (record && edit_record)
            edit_record(*record);
        if (copy && edit_settings)
            edit_settings(*copy, k);
        return true;
    }
};

} // namespace testsupport

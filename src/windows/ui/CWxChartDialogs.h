// The program's dialogs behind the chart windows' dialog calls.
//
// The set-up of the computed functions 100 to 103 opens the online calculations' set-up dialogs
// (PV loop and blood pressure: the PV-loop dialog for slot 1 or 2; breath-by-breath and
// mixing-chamber metabolic: the metabolic dialog for slot 3 or 4), which write the document's
// online record of the slot and the computed channel's settings on OK. The main frame's
// automatic-marking call opens the set-up dialog of its kind through the opener handed in.
//
// The go-to-time command opens the go-to-time dialog.
//
// The set-up dialogs of the computed functions live on the set-up floor, above this one: the
// program hands in the object that shows them (SetFunctionSetups), and the five function set-up
// calls go to it (CFunctionSetupDialogs says which set-ups it shows); every other function
// set-up, and every one without such an object, answers Cancel. The main frame's flow-head
// calibration goes to the same object (without one it shows nothing).
//
// The units dialogs (simple, advanced) and the normalization dialog live on the set-up floor
// too: the program hands in the implementation that shows them (SetUnitsDialogs); without one
// these calls answer Cancel.
//
// The offline analysis modules register their dialogs by type (see RegisterAnalysisModules);
// a type without a module answers Cancel.
//
// The Preferences dialog lives on the preferences floor, above this one: the program hands in the
// function that shows it (SetPreferencesOpener); Preferences answers true only after its OK, when
// the dialog has handed its pages back to the document. Without an opener it answers Cancel.
//
// The settings manager lives on the preferences floor too: the program hands in the function that
// shows it (SetSettingsManagerOpener); SettingsManager answers true only after its OK, with the
// library folders and the group path handed back. Without an opener it answers Cancel.
//
// The input manager opens the bio-amplifier input-mode manager over a copy of the channel's modes.
//
// The dialogs of the other families are not part of the program yet; their calls keep the
// answers of CNullChartDialogs: every one answers Cancel without showing anything and changes
// nothing it was given (the main frame's other calibration dialogs).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "graphs/CChartDialogs.h"

class CWxChartDialogs : public CNullChartDialogs
{
public:
    // The automatic-marking dialogs live with the analysis windows, a floor above this one: the
    // program hands in the function that shows the dialog of a kind. Without one AutoMark answers
    // Cancel.
    using AutoMarkOpener = std::function<bool(wxWindow* parent, int kind, CPtlDocument* document,
                                              CAutoMarkData& request)>;
    void SetAutoMarkOpener(AutoMarkOpener opener) { m_auto_mark = std::move(opener); }
    bool AutoMark(wxWindow* parent, int kind, CPtlDocument* document, CAutoMarkData& request) override
    {
        return m_auto_mark ? m_auto_mark(parent, kind, document, request) : false;
    }

    // The Preferences dialog over `parent` with the pages of `pages`, for `document`; the chart
    // dialogs are handed on for the function set-ups of its Channel page.
    using PreferencesOpener =
        std::function<bool(wxWindow* parent, int pages, CPtlDocument* document, CChartDialogs& dialogs)>;
    void SetPreferencesOpener(PreferencesOpener opener) { m_preferences = std::move(opener); }
    bool Preferences(wxWindow* parent, int pages, CPtlDocument* document) override
    {
        return m_preferences ? m_preferences(parent, pages, document, *this) : false;
    }

    // The settings manager over `parent` for the library folders and the setting-group path.
    using SettingsManagerOpener = std::function<bool(wxWindow* parent, wxArrayString& folders, wxString& group_path)>;
    void SetSettingsManagerOpener(SettingsManagerOpener opener) { m_settings_manager = std::move(opener); }
    bool SettingsManager(wxWindow* parent, wxArrayString& folders, wxString& group_path) override
    {
        return m_settings_manager ? m_settings_manager(parent, folders, group_path) : false;
    }

    // The units and normalization dialogs (not owned; null: Cancel).
    void SetUnitsDialogs(CChartDialogs* dialogs) { m_units = dialogs; }
    bool SimpleUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, double& slope, double& offset,
                     wxString& unit_name, bool& all_blocks, bool& new_data, const wxString& recorded_unit) override
    {
        return m_units && m_units->SimpleUnits(parent, channel, c1, c2, slope, offset, unit_name, all_blocks, new_data,
                                               recorded_unit);
    }
    bool AdvancedUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, CChannelUnitsSettings& units,
                       bool& all_blocks, bool& next_block) override
    {
        return m_units && m_units->AdvancedUnits(parent, channel, c1, c2, units, all_blocks, next_block);
    }
    bool Normalization(wxWindow* parent, CDisplayChannel* channel) override
    {
        return m_units && m_units->Normalization(parent, channel);
    }

    // The function set-ups are answered by `setups` from now on.
    void SetFunctionSetups(std::unique_ptr<CChartDialogs> setups) { m_function_setups = std::move(setups); }
    bool SetupFunctionRecord(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record) override
    {
        return m_function_setups && m_function_setups->SetupFunctionRecord(parent, which, caption, record);
    }
    bool SetupFunctionSettings(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CAcquisitionSettings& copy, int k) override
    {
        return m_function_setups &&
               m_function_setups->SetupFunctionSettings(parent, which, caption, construct_arg, copy, k);
    }
    bool SetupFunctionDocument(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CPtlDocument* document, CAcquisitionSettings& copy, int k,
                               CCompChannelSettings& record) override
    {
        return m_function_setups && m_function_setups->SetupFunctionDocument(parent, which, caption, construct_arg,
                                                                             document, copy, k, record);
    }
    bool SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record, CDisplayChannel* source, CAcquisitionSettings& copy,
                             int k) override
    {
        return m_function_setups &&
               m_function_setups->SetupFunctionSource(parent, which, caption, record, source, copy, k);
    }
    void FlowHeadCalibration(wxWindow* parent, CPtlDocument* document) override
    {
        if (m_function_setups)
            m_function_setups->FlowHeadCalibration(parent, document);
    }
    bool SetupFunctionSamples(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                              CCompChannelSettings& record, const wxString& unit_name, double ymax, double ymin,
                              const float* samples, int count, bool stored_template) override
    {
        return m_function_setups && m_function_setups->SetupFunctionSamples(parent, which, caption, record, unit_name,
                                                                            ymax, ymin, samples, count,
                                                                            stored_template);
    }

    // Shows the online set-up dialog of `slot` modally over `parent` with `caption`; on OK writes
    // `online` and the computed channel's `record` and returns true. False (nothing written) on
    // Cancel, without an online record, or for a dialog that is not an online set-up.
    bool SetupOnlineCalculation(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                                CPtlDocument* document, int slot, CTvxOnlineCalcData* online,
                                CCompChannelSettings& record) override;
    // "Input Manager" over `parent` with the tables of `mode_type`; on OK the edited modes and the
    // chosen mode's index.
    bool InputManager(wxWindow* parent, const std::vector<CChannelMode>& modes, int selected, int mode_type,
                      std::vector<CChannelMode>& edited, int& chosen) override;
    // The go-to-time dialog over `parent`; on OK `seconds` is the time typed, as days, hours,
    // minutes and seconds summed up.
    bool GoToTime(wxWindow* parent, long& seconds) override;

    // Find and AutoFind, the marks dialog and the between-cursor calculations open the dialogs
    // of the analysis windows (defined with them, src/analysis/ui/AnalysisDialogEntries.cpp).
    bool Find(wxWindow* parent, CPtlDocument* document, bool auto_find, bool& redirect, wxString& file) override;
    bool Marks(wxWindow* parent, std::vector<MarkValueTime>& marks, const std::map<int, wxString>& titles,
               const wxDateTime& start, wxArrayString& presets, const wxString& path, double& goto_first,
               double& goto_second) override;
    bool CursorCalculation(wxWindow* parent, CDisplayChannel* channel, int kind, const wxString& separator,
                           unsigned long& export_indices, wxString& text) override;

    // The offline analysis modules. Each module registers how its dialog runs for its settings
    // type: shown modally over `parent` with `title`, bound to the document; true with the edited
    // record on OK. A type without a module answers Cancel.
    using AnalysisModuleRunner =
        std::function<bool(wxWindow* parent, const wxString& title, CPtlDocument* document, COfflineCalcData& record)>;
    void RegisterAnalysisModule(int type, AnalysisModuleRunner runner);
    bool HasAnalysisModule(int type) const { return m_analysis_modules.count(type) > 0; }
    bool AnalysisModule(wxWindow* parent, int type, const wxString& title, CPtlDocument* document,
                        COfflineCalcData& record) override;

private:
    AutoMarkOpener m_auto_mark;
    PreferencesOpener m_preferences;
    SettingsManagerOpener m_settings_manager;
    std::map<int, AnalysisModuleRunner> m_analysis_modules;
    std::unique_ptr<CChartDialogs> m_function_setups;
    CChartDialogs* m_units = nullptr;
};

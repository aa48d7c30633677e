// The dialogs of other subsystems that the chart windows open: one call per dialog family, with
// the arguments the dialog is filled with and the values it gives back.
//
// The program implements these calls with the real dialogs; the tests answer them from a script.
// The document's own dialogs (the offset dialog among them) go through CDocumentDialogs, and the
// toolkit's prompts (text, number, colour) are shown directly. Every call shows its dialog
// modally over `parent` and returns true when the user pressed OK, with the results written
// back; on Cancel nothing passed in is changed.
#pragma once

#include <map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>

#include <wx/string.h>

#include "graphs/FunctionSetupDispatch.h"

class CAcquisitionSettings;
class CAutoMarkData;
class COfflineCalcData;
struct MarkValueTime;
class CChannelMode;
class CChannelUnitsSettings;
class CCompChannelSettings;
class CDisplayChannel;
class CPtlDocument;
class CTvxOnlineCalcData;
class wxWindow;

class CChartDialogs
{
public:
    virtual ~CChartDialogs() = default;

    // ---- Main chart: units, normalization and input modes of a channel
    // "Simple Units Conversion" over `channel` with the cursor range c1..c2 (-1 when absent):
    // the new slope, offset and unit name, "Apply units to all blocks" (unchecked at start) and
    // "Apply units to new data" (checked at start). Its "Units Off" returns to `recorded_unit`, the
    // unit the channel's samples were recorded or imported in.
    virtual bool SimpleUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, double& slope,
                             double& offset, wxString& unit_name, bool& all_blocks, bool& new_data,
                             const wxString& recorded_unit) = 0;
    // "Advanced Units Conversion Dialog": writes the new slope, offset, unit name and the display
    // range carried into the new units into `units`; "Apply units to all blocks" (unchecked at
    // start) and "Apply units to the next recorded block" (checked at start).
    virtual bool AdvancedUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2,
                               CChannelUnitsSettings& units, bool& all_blocks, bool& next_block) = 0;
    // "Normalization Dialog": edits the channel's normalization points and stores them into the
    // channel on OK.
    virtual bool Normalization(wxWindow* parent, CDisplayChannel* channel) = 0;
    // "Input Manager" over the mode list `modes` with mode `selected` of a channel of hardware
    // mode type `mode_type`: the edited list and the chosen mode's index.
    virtual bool InputManager(wxWindow* parent, const std::vector<CChannelMode>& modes, int selected, int mode_type,
                              std::vector<CChannelMode>& edited, int& chosen) = 0;

    // ---- Main chart: set-up dialogs of computed channel k (mapped id 128 + k). `which` names
    // the dialog, `caption` is its translated caption; `construct_arg` is the sub-function the
    // dialog is built with (the window id of the VO2 dialog), -1 for none.
    // Filled with and writing the channel's record.
    virtual bool SetupFunctionRecord(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                                     CCompChannelSettings& record) = 0;
    // Filled with the settings copy and k; writes the copy (record k and its units record).
    virtual bool SetupFunctionSettings(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                       const wxString& caption, int construct_arg, CAcquisitionSettings& copy,
                                       int k) = 0;
    // Filled with the document, the copy and k; writes the record (periodic, spirometer) or the
    // copy (VO2).
    virtual bool SetupFunctionDocument(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                       const wxString& caption, int construct_arg, CPtlDocument* document,
                                       CAcquisitionSettings& copy, int k, CCompChannelSettings& record) = 0;
    // Filled with the record and the source channel's display channel; writes the record
    // (template) or the copy at k (multipoint).
    virtual bool SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                     const wxString& caption, CCompChannelSettings& record, CDisplayChannel* source,
                                     CAcquisitionSettings& copy, int k) = 0;
    // Filled with the record and the source channel's `count` display samples scaled to 0..1,
    // with its unit name and display maximum and minimum (the autocorrelation dialog takes the
    // range max − min and the minimum); writes the record. `stored_template` says the samples are
    // the record's own stored template (the preferences page): OK without an edit keeps it as it was.
    virtual bool SetupFunctionSamples(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                      const wxString& caption, CCompChannelSettings& record, const wxString& unit_name,
                                      double ymax, double ymin, const float* samples, int count,
                                      bool stored_template) = 0;
    // The online set-up of result bar `slot` (1 PV loop, 2 blood pressure, 3 metabolic breath by
    // breath, 4 mixing chamber): writes `online` and the record.
    virtual bool SetupOnlineCalculation(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                        const wxString& caption, CPtlDocument* document, int slot,
                                        CTvxOnlineCalcData* online, CCompChannelSettings& record) = 0;

    // ---- Main frame: analysis modules, marking, find, marks, calibration, settings library and
    // preferences. Each answers Cancel unless an implementation shows the dialog.
    enum AutoMarkKind
    {
        AUTOMARK_ECG = 0,
        AUTOMARK_PEAKS = 1,
        AUTOMARK_BLOOD_PRESSURE = 2,
        AUTOMARK_PV_LOOP = 3,
    };
    enum PreferencePages
    {
        PREFERENCES_SEQUENCES = 16,
        PREFERENCES_VIEWS = 128,
        PREFERENCES_ALL = 255,
    };
    // The offline analysis module of settings type `type` (0 … 10) titled `title`, filled from the
    // document: the module's settings record.
    virtual bool AnalysisModule(wxWindow* /*parent*/, int /*type*/, const wxString& /*title*/, CPtlDocument* /*document*/,
                                COfflineCalcData& /*record*/)
    {
        return false;
    }
    // The automatic-marking dialog of `kind`, filled from the document: the marking request.
    virtual bool AutoMark(wxWindow* /*parent*/, int /*kind*/, CPtlDocument* /*document*/, CAutoMarkData& /*request*/)
    {
        return false;
    }
    // The between-cursor calculation `kind` (0 spirometry, 1 ECG, 2 blood pressure, 3 peaks) of
    // `channel` with the stored choice of results: the journal text (values separated by
    // `separator`) and the new choice.
    virtual bool CursorCalculation(wxWindow* /*parent*/, CDisplayChannel* /*channel*/, int /*kind*/, const wxString& /*separator*/,
                                   unsigned long& /*export_indices*/, wxString& /*text*/)
    {
        return false;
    }
    // Find (one search) or AutoFind over the document's find settings, which OK stores back:
    // whether the results go to a file, and its full path.
    virtual bool Find(wxWindow* /*parent*/, CPtlDocument* /*document*/, bool /*auto_find*/, bool& /*redirect*/, wxString& /*file*/)
    {
        return false;
    }
    // The marks dialog: the edited marks and preset names, and its go-to times (-1 unset).
    virtual bool Marks(wxWindow* /*parent*/, std::vector<MarkValueTime>& /*marks*/, const std::map<int, wxString>& /*titles*/,
                       const wxDateTime& /*start*/, wxArrayString& /*presets*/, const wxString& /*path*/, double& /*goto_first*/,
                       double& /*goto_second*/)
    {
        return false;
    }
    // The flow-head calibration, which does its work while shown.
    virtual void FlowHeadCalibration(wxWindow* /*parent*/, CPtlDocument* /*document*/) {}
    // The settings manager: the library folders and the setting-group file.
    virtual bool SettingsManager(wxWindow* /*parent*/, wxArrayString& /*folders*/, wxString& /*group_path*/) { return false; }
    // The preferences with the pages of `pages`, read from the document and saved to it on OK.
    virtual bool Preferences(wxWindow* /*parent*/, int /*pages*/, CPtlDocument* /*document*/) { return false; }
    // The go-to-time dialog: the time in whole seconds.
    virtual bool GoToTime(wxWindow* /*parent*/, long& /*seconds*/) { return false; }
};

// Cancels every dialog.
class CNullChartDialogs : public CChartDialogs
{
public:
    bool SimpleUnits(wxWindow*, CDisplayChannel*, long, long, double&, double&, wxString&, bool&, bool&,
                     const wxString&) override
    {
        return false;
    }
    bool AdvancedUnits(wxWindow*, CDisplayChannel*, long, long, CChannelUnitsSettings&, bool&, bool&) override
    {
        return false;
    }
    bool Normalization(wxWindow*, CDisplayChannel*) override { return false; }
    bool InputManager(wxWindow*, const std::vector<CChannelMode>&, int, int, std::vector<CChannelMode>&,
                      int&) override
    {
        return false;
    }
    bool SetupFunctionRecord(wxWindow*, chartfunctions::EFunctionDialog, const wxString&,
                             CCompChannelSettings&) override
    {
        return false;
    }
    bool SetupFunctionSettings(wxWindow*, chartfunctions::EFunctionDialog, const wxString&, int,
                               CAcquisitionSettings&, int) override
    {
        return false;
    }
    bool SetupFunctionDocument(wxWindow*, chartfunctions::EFunctionDialog, const wxString&, int, CPtlDocument*,
                               CAcquisitionSettings&, int, CCompChannelSettings&) override
    {
        return false;
    }
    bool SetupFunctionSource(wxWindow*, chartfunctions::EFunctionDialog, const wxString&, CCompChannelSettings&,
                             CDisplayChannel*, CAcquisitionSettings&, int) override
    {
        return false;
    }
    bool SetupFunctionSamples(wxWindow*, chartfunctions::EFunctionDialog, const wxString&, CCompChannelSettings&,
                              const wxString&, double, double, const float*, int, bool) override
    {
        return false;
    }
    bool SetupOnlineCalculation(wxWindow*, chartfunctions::EFunctionDialog, const wxString&, CPtlDocument*, int,
                                CTvxOnlineCalcData*, CCompChannelSettings&) override
    {
        return false;
    }
};

// The process-wide null implementation.
CChartDialogs& GetNullChartDialogs();

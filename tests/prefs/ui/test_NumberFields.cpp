// Numbers typed into the program's fields and left with Tab, as a user does: the event thresholds,
// the stimulator's delay and amplitude, Set Scale, the fields of computed channels and the
// display-time presets, each with "0.5", "0,5" under a decimal-comma locale, "abc" and nothing.
// A number is the number kept; anything else is refused with a message naming the field, and the
// field keeps the value it had.
#include "common/ui/CFloatSpin.h"
#include "compute/SpirometerExtra.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "mainwindow/ui/CDisplayTimeSetupDialog.h"
#include "model/CCompChannelSettings.h"
#include "setup/ui/CIntegralPrefDialog.h"
#include "setup/ui/CSpiroCalDlg.h"
#include "stimulator/ui/CStimPrefPanel.h"
#include "stimulator/ui/OutputPagesFixture.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace numberfields_test {

using testsupport::FindControl;

// One field of the program, freshly opened with its earlier value.
struct OpenField
{
    wxWindow* field = nullptr;
    // The value the program keeps from the field once the user is done (OK, Add, the page's
    // store); nullopt when it keeps none (OK refused).
    std::function<std::optional<double>()> kept;
    std::function<void()> close;
};

struct FieldKind
{
    const char* what;
    // The name the refusal message gives the field.
    const char* name;
    // The value the field had before the user typed.
    double before;
    std::function<OpenField()> open;
};

// A top-level window is shown and closed by its field's test.
void Destroy(wxWindow* window)
{
    window->Destroy();
    testsupport::RunPendingEvents();
}

OpenField EventThreshold()
{
    auto fixture = std::make_shared<outpages::PagesFixture>();
    fixture->Fill(outpages::DefaultStates(), {}, {outpages::MakeEvent("E", 2, 0, 0.0, -1.0)}, {0});
    fixture->book->SetSelection(1);
    fixture->frame->Show();
    CEventPref* page = fixture->evt;
    return {page->m_high_spin,
            [fixture, page]() -> std::optional<double> {
                page->SaveEvent();
                return page->GetEventVector()[0].GetHighValue();
            },
            [fixture] {}};
}

// The stimulator page with one output whose delay is 1 and amplitude 2.
struct StimPage
{
    StimPage()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Stimulator"), wxPoint(0, 0), wxSize(900, 640));
        page = new CStimPrefPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        CDacChannelSettings r;
        r.m_limits.m_protocol_mask = 0x7ff;
        r.m_limits.m_num_segments = -8;
        r.m_protocol = 2;
        r.m_entry_flags = 0u;
        r.m_delay = 0.25f;
        r.m_amplitude = 2.0f;
        settings.m_dac_settings = {r};
        settings.m_num_dac_ch = 1;
        page->SetAcquisitionSettings(&settings);
        frame->Layout();
        frame->Show();
    }
    ~StimPage() { Destroy(frame); }
    wxFrame* frame = nullptr;
    CStimPrefPanel* page = nullptr;
    CAcquisitionSettings settings;
};

OpenField StimulatorRow(stimlayout::Row row)
{
    auto stim = std::make_shared<StimPage>();
    return {stim->page->GetRowControl(row),
            [stim, row]() -> std::optional<double> {
                stim->page->UpdateAcquisitionSettings();
                const CDacChannelSettings& r = stim->settings.m_dac_settings[0];
                return row == stimlayout::ROW_DELAY ? r.m_delay : r.m_amplitude;
            },
            [stim] {}};
}

OpenField SetScaleMax()
{
    auto* dialog = new CSetScaleDlg(nullptr, wxID_ANY, wxT("Set Scale Dialog"), wxDefaultPosition, wxDefaultSize,
                                    wxDEFAULT_DIALOG_STYLE);
    dialog->SetScale(1.0, -1.0);
    dialog->Show();
    return {dialog->m_max_ctrl,
            [dialog]() -> std::optional<double> {
                double max = 0.0, min = 0.0;
                if (!dialog->TransferDataFromWindow() || !dialog->GetScale(max, min))
                    return std::nullopt;
                return max;
            },
            [dialog] { Destroy(dialog); }};
}

// A computed channel's record and its dialog, closed with OK.
template <typename Dialog> struct RecordDialog
{
    CCompChannelSettings record;
    Dialog* dialog = nullptr;
    std::optional<double> Ok(const std::function<double(const CCompChannelSettings&)>& value)
    {
        if (!dialog->TransferDataFromWindow())
            return std::nullopt;
        dialog->GetCompChSettingsFromDialog(&record);
        return value(record);
    }
};

OpenField IntegralBaseline()
{
    auto state = std::make_shared<RecordDialog<CIntegralPrefDialog>>();
    state->record.m_fn_type = 2;
    state->record.m_param[2] = 0;
    state->record.m_param[3] = 1.0;
    state->dialog = new CIntegralPrefDialog(nullptr);
    state->dialog->SetDialogParameters(&state->record);
    state->dialog->Show();
    return {state->dialog->FindWindow(CIntegralPrefDialog::ID_BASELINE),
            [state] { return state->Ok([](const CCompChannelSettings& r) { return r.m_param[3]; }); },
            [state] { Destroy(state->dialog); }};
}

// The spirometer's atmospheric pressure (sub-function 2) or its "1 Liter =" calibration.
OpenField SpirometerField(int id)
{
    auto state = std::make_shared<RecordDialog<CSpiroCalDlg>>();
    state->record.m_fn_type = 4;
    state->record.m_sub_fn_type = 2;
    state->record.m_param[4] = 1.0;
    state->record.m_extra_param = {1.0, 21.0, 10.0, 0.0, 29.0, 60.0, 0.0};
    state->dialog = new CSpiroCalDlg(nullptr, 2);
    state->dialog->SetDialogParameters(&state->record, nullptr, 0, 0.0f, 0.0f);
    state->dialog->Show();
    return {state->dialog->FindWindow(id),
            [state, id] {
                return state->Ok([id](const CCompChannelSettings& r) {
                    return id == CSpiroCalDlg::ID_PRESSURE ? r.m_extra_param[spiroextra::PRESSURE] : r.m_param[4];
                });
            },
            [state] { Destroy(state->dialog); }};
}

// The preset field: what Tab leaves in it is added with the Add button.
OpenField DisplayTimePreset()
{
    auto* dialog = new CDisplayTimeSetupDialog(nullptr, 10207, wxT("DisplayTime Setup Dialog"), wxDefaultPosition,
                                               wxSize(400, 300), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog->SetDsplTimeVector({1.0});
    dialog->Show();
    return {dialog->FindWindow(CDisplayTimeSetupDialog::ID_TEXT),
            [dialog]() -> std::optional<double> {
                EXPECT_TRUE(testsupport::ClickButton(*dialog, CDisplayTimeSetupDialog::ID_ADD));
                const std::vector<double> times = dialog->GetDsplTimeVector();
                return times.back();
            },
            [dialog] { Destroy(dialog); }};
}

std::string Refusal(const std::string& name, const std::string& typed)
{
    if (typed.empty())
        return "\"" + name + "\" needs a number; the field was left empty. It keeps its value.";
    return "\"" + name + "\" needs a number; \"" + typed + "\" is not one. The field keeps its value.";
}

TEST(NumberFields, TypedAndLeftWithTab)
{
    const FieldKind fields[] = {
        {"event threshold", "Threshold High Value", 0.0, EventThreshold},
        {"stimulator delay", "Delay", 0.25, [] { return StimulatorRow(stimlayout::ROW_DELAY); }},
        {"stimulator amplitude", "Amplitude", 2.0, [] { return StimulatorRow(stimlayout::ROW_AMPLITUDE); }},
        {"Set Scale maximum", "Max", 1.0, SetScaleMax},
        {"integral baseline", "Baseline", 1.0, IntegralBaseline},
        {"spirometer pressure", "Atmospheric Pressure", 1.0, [] { return SpirometerField(CSpiroCalDlg::ID_PRESSURE); }},
        {"spirometer calibration", "Spirometer Calibration : 1 Liter", 1.0,
         [] { return SpirometerField(CSpiroCalDlg::ID_CALIBRATION); }},
        {"display-time preset", "Display time", 1.0, DisplayTimePreset},
    };
    struct Input
    {
        const char* typed;
        bool comma_locale;
        std::optional<double> number; // none: refused
    };
    const Input inputs[] = {{"0.5", false, 0.5}, {"0,5", true, 0.5}, {"0.5", true, 0.5}, {"abc", false, {}}, {"", false, {}}};
    for (const FieldKind& kind : fields) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(kind.what) + " \"" + input.typed + "\"" + (input.comma_locale ? " de_DE" : ""));
            std::optional<testsupport::CommaLocale> comma;
            if (input.comma_locale) {
                comma.emplace();
                ASSERT_TRUE(comma->Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
            }
            testsupport::ScopedDialogExpectations expectations;
            OpenField open = kind.open();
            ASSERT_NE(open.field, nullptr);
            // The preset field is where a new preset is typed: the Add button reads it.
            const bool preset = std::string(kind.what) == "display-time preset";
            if (!input.number && !preset)
                testsupport::ExpectMessageBox(wxID_OK, {Refusal(kind.name, input.typed)});
            EXPECT_TRUE(testsupport::TypeAndTab(open.field, input.typed));
            EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
            if (preset && !input.number)
                testsupport::ExpectMessageBox(wxID_OK, {Refusal(kind.name, input.typed)});
            if (input.comma_locale && std::string(input.typed) == "0,5") {
                std::string picture = std::string("number-field-") + kind.what + "-de.png";
                std::replace(picture.begin(), picture.end(), ' ', '-');
                EXPECT_TRUE(testsupport::SaveShownScreenshot(wxGetTopLevelParent(open.field), picture));
            }
            const std::optional<double> kept = open.kept();
            if (input.number) {
                ASSERT_TRUE(kept.has_value());
                EXPECT_DOUBLE_EQ(*kept, *input.number);
            } else if (kept) {
                EXPECT_DOUBLE_EQ(*kept, kind.before);
            }
            open.close();
        }
    }
}

} // namespace numberfields_test

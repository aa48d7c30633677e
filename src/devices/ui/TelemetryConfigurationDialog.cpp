/*
 * Lets the user edit a telemetry record jack by jack, and load or save it as a settings file. The
 * model holds the whole record, while the fields show just one jack at a time. Edits stay in the
 * controls until TakeControls copies them into the model, and ShowModel copies the other way.
 * Handlers that switch jack or transmitter therefore run in a fixed order: take the controls,
 * change the model, show the model. CTelemetryDialogConfirmation wraps the dialog for callers that
 * just want a record confirmed, running it on the GUI thread.
 */
#include "devices/ui/TelemetryConfigurationDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include "common/SafeSave.h"
#include "datamodule/CDataModule.h"
#include "datamodule/CUiServices.h"
#include "datamodule/ui/GuiThread.h"

wxIMPLEMENT_DYNAMIC_CLASS(TelemetryConfigurationDialog, wxDialog);

namespace {

// Codes of the data module's message table.
constexpr int ERROR_OPENING_FOR_WRITING = 15;
constexpr int ERROR_OPENING_FOR_READING = 16;

// Shows the data module's text for the code. Both callers wait until their busy cursor has gone
// out of scope before calling this, so the message appears with the normal pointer.
void ShowFileError(wxWindow* parent, int code)
{
    wxMessageBox(CDataModule::GetError(code), CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR,
                 parent);
}

} // namespace

TelemetryConfigurationDialog::TelemetryConfigurationDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                           const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TelemetryConfigurationDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                          const wxPoint& pos, const wxSize& size, long style)
{
    // The text fields sit inside static boxes and are not direct children of the dialog; this
    // style makes validation and data transfer descend to them.
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, wxT("dialog")))
        return false;
    CreateControls();
    // The model's initial state is shown before Fit, because ShowModel hides unused boxes and
    // fields and so changes the space the layout needs.
    ShowModel();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TelemetryConfigurationDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* file_row = new wxBoxSizer(wxHORIZONTAL);
    file_row->Add(new wxButton(this, ID_LOAD, _("Load Configuration")), 0, wxALL, 5);
    file_row->Add(new wxButton(this, ID_SAVE, _("Save Configuration")), 0, wxALL, 5);
    top->Add(file_row, 0, wxALIGN_LEFT);

    auto* transmitter_row = new wxBoxSizer(wxHORIZONTAL);
    transmitter_row->Add(new wxStaticText(this, wxID_STATIC, _("Transmitter")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxArrayString names;
    for (const CTelemetryTransmitter& transmitter : GetTelemetryTransmitters())
        names.Add(wxGetTranslation(wxString::FromUTF8(transmitter.name)));
    // The entries keep the order of GetTelemetryTransmitters, and the selected index is what the
    // handler passes to SelectTransmitter, so sorting this control would pick the wrong
    // transmitter.
    m_transmitter = new wxChoice(this, ID_TRANSMITTER, wxDefaultPosition, wxDefaultSize, names);
    m_transmitter->SetSelection(0);
    transmitter_row->Add(m_transmitter, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(transmitter_row, 0, wxALIGN_LEFT);

    auto* jack_sizer = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Input Jack"));
    auto* captions = new wxBoxSizer(wxVERTICAL);
    captions->Add(new wxStaticText(jack_sizer->GetStaticBox(), wxID_STATIC, _("Enable")), 0, wxALL, 5);
    captions->Add(new wxStaticText(jack_sizer->GetStaticBox(), wxID_STATIC, _("Show/Edit Configuration")), 0, wxALL, 5);
    jack_sizer->Add(captions, 0, wxALIGN_BOTTOM);
    for (int jack = 0; jack < CTelemetryConfigModel::NUM_JACKS; ++jack) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, jack_sizer->GetStaticBox(), wxString::Format(wxT("J%d"), jack + 1));
        auto j = static_cast<std::size_t>(jack);
        // The twelve radio buttons share one parent, so they form one group.
        m_jack_checks[j] = new wxCheckBox(jack_sizer->GetStaticBox(), ID_FIRST_JACK_CHECK + jack, wxString());
        // Only the first button carries wxRB_GROUP. The flag on a later one would start a second
        // group, and two jacks could then be selected at once.
        m_jack_radios[j] = new wxRadioButton(jack_sizer->GetStaticBox(), ID_FIRST_JACK_RADIO + jack, wxString(),
                                             wxDefaultPosition, wxDefaultSize, jack == 0 ? wxRB_GROUP : 0);
        box->Add(m_jack_checks[j], 0, wxALL, 2);
        box->Add(m_jack_radios[j], 0, wxALL, 2);
        jack_sizer->Add(box, 0, wxALL, 1);
        // The radio IDs run on from ID_FIRST_JACK_RADIO, so the handler can get the jack back by
        // subtraction. The button under J3 has offset 2, which is the jack's zero-based index.
        Bind(wxEVT_RADIOBUTTON, &TelemetryConfigurationDialog::OnRadiobuttonSelected, this, ID_FIRST_JACK_RADIO + jack);
    }
    top->Add(jack_sizer, 0, wxEXPAND | wxALL, 5);

    auto* config_sizer = new wxStaticBoxSizer(wxVERTICAL, this, _("Configuration for Jack :"));
    // Kept so that ShowModel can replace the caption with the title of the jack being edited.
    m_jack_box = config_sizer->GetStaticBox();
    auto* channels = new wxBoxSizer(wxHORIZONTAL);
    for (int k = 0; k < CTelemetryConfigModel::NUM_BOXES; ++k) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, m_jack_box, wxString::Format(_("Ch%d : Pressure Calibration"), k + 1));
        m_channel_boxes[static_cast<std::size_t>(k)] = box->GetStaticBox();
        // Both the box and its sizer are kept: the label is set on the box, while hiding goes
        // through the sizer so that the layout gives up the space.
        m_channel_sizers[static_cast<std::size_t>(k)] = box;
        auto* grid = new wxFlexGridSizer(2, 0, 0);
        for (int r = 0; r < CTelemetryConfigModel::ROWS; ++r) {
            // Labels and fields lie in one flat array, box after box: row 0 of box 1 is entry
            // ROWS, row 1 is ROWS + 1. TakeControls and ShowModel use the same formula, so the
            // three must change together.
            const auto i = static_cast<std::size_t>(k * CTelemetryConfigModel::ROWS + r);
            m_row_labels[i] = new wxStaticText(box->GetStaticBox(), wxID_STATIC, wxString());
            // No event is bound to the fields, so typing changes nothing in the model until
            // TakeControls runs.
            m_fields[i] = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxSize(50, -1));
            grid->Add(m_row_labels[i], 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
            grid->Add(m_fields[i], 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        }
        box->Add(grid, 0, wxALL, 5);
        channels->Add(box, 1, wxEXPAND | wxALL, 5);
    }
    config_sizer->Add(channels, 0, wxEXPAND);
    auto* sensitivity_row = new wxBoxSizer(wxHORIZONTAL);
    sensitivity_row->Add(new wxStaticText(m_jack_box, wxID_STATIC, _("Activity Sensitivity")), 0,
                         wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The toolkit's spin control needs more than 50 pixels for its two buttons and a digit.
    m_sensitivity = new wxSpinCtrl(m_jack_box, wxID_ANY, wxT("1"), wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS, CTelemetryConfigModel::MIN_SENSITIVITY,
                                   CTelemetryConfigModel::MAX_SENSITIVITY, 1);
    sensitivity_row->Add(m_sensitivity, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    config_sizer->Add(sensitivity_row, 0, wxALIGN_LEFT);
    top->Add(config_sizer, 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(top);

    Bind(wxEVT_BUTTON, &TelemetryConfigurationDialog::OnStxLoadConfigButtonClick, this, ID_LOAD);
    Bind(wxEVT_BUTTON, &TelemetryConfigurationDialog::OnStxSaveConfigButtonClick, this, ID_SAVE);
    Bind(wxEVT_CHOICE, &TelemetryConfigurationDialog::OnStxTransmitterChoiceSelected, this, ID_TRANSMITTER);
}

// Copies the screen into the model for the jack the model regards as current, so it must run
// before that jack or the transmitter changes; otherwise the typed values would be stored under
// the wrong one. Hidden fields are read too, and they still hold the text ShowModel gave them. The
// transmitter choice is left out, since its own handler passes it on.
void TelemetryConfigurationDialog::TakeControls()
{
    for (int k = 0; k < CTelemetryConfigModel::NUM_BOXES; ++k)
        for (int r = 0; r < CTelemetryConfigModel::ROWS; ++r)
            m_model.SetFieldText(k, r, m_fields[static_cast<std::size_t>(k * CTelemetryConfigModel::ROWS + r)]->GetValue());
    for (int jack = 0; jack < CTelemetryConfigModel::NUM_JACKS; ++jack)
        m_model.SetJackEnabled(jack, m_jack_checks[static_cast<std::size_t>(jack)]->GetValue());
    m_model.SetSensitivityShown(m_sensitivity->GetValue());
}

// Overwrites the controls with the model's state, so edits not yet taken by TakeControls are lost.
// A negative model selection leaves the transmitter choice empty.
void TelemetryConfigurationDialog::ShowModel()
{
    m_transmitter->SetSelection(m_model.Selection() >= 0 ? m_model.Selection() : wxNOT_FOUND);
    for (int jack = 0; jack < CTelemetryConfigModel::NUM_JACKS; ++jack) {
        const auto j = static_cast<std::size_t>(jack);
        m_jack_checks[j]->SetValue(m_model.JackEnabled(jack));
        // Setting one button clears the others of its group, so the remaining jacks need no call.
        if (jack == m_model.CurrentJack())
            m_jack_radios[j]->SetValue(true);
    }
    m_jack_box->SetLabel(m_model.JackTitle());
    for (int k = 0; k < CTelemetryConfigModel::NUM_BOXES; ++k) {
        const CTelemetryConfigModel::Box& box = m_model.GetBox(k);
        m_channel_boxes[static_cast<std::size_t>(k)]->SetLabel(box.title);
        // The whole box first, then the fields of the rows its kind does not use.
        GetSizer()->Show(m_channel_sizers[static_cast<std::size_t>(k)], box.shown, true);
        m_channel_boxes[static_cast<std::size_t>(k)]->Show(box.shown);
        for (int r = 0; r < CTelemetryConfigModel::ROWS; ++r) {
            const auto i = static_cast<std::size_t>(k * CTelemetryConfigModel::ROWS + r);
            m_row_labels[i]->SetLabel(box.labels[static_cast<std::size_t>(r)]);
            // ChangeValue sets the text without sending a text event, unlike SetValue, so a
            // refresh does not look like typing.
            m_fields[i]->ChangeValue(m_model.FieldText(k, r));
            // The recursive Show above made the fields of a shown box visible again, including
            // unused ones, so this must come after it.
            m_fields[i]->Show(box.shown && box.field_shown[static_cast<std::size_t>(r)]);
        }
    }
    m_sensitivity->SetValue(m_model.SensitivityShown());
    // Hidden and reappearing boxes change the space needed, so the controls are placed again. The
    // dialog keeps its own size, since Fit runs only in Create.
    Layout();
    Refresh();
}

// The controls are not taken first: the new record replaces what was being edited, and ShowModel
// overwrites the fields with it.
void TelemetryConfigurationDialog::SetTelemetrySettings(CQVIbisSetting& record)
{
    m_model.SetTelemetrySettings(record);
    ShowModel();
}

void TelemetryConfigurationDialog::GetTelemetrySettings(CQVIbisSetting& record)
{
    // Without this the record would miss what was typed since the last switch of jack or
    // transmitter.
    TakeControls();
    m_model.GetTelemetrySettings(record);
}

void TelemetryConfigurationDialog::OnStxTransmitterChoiceSelected(wxCommandEvent&)
{
    // The typed values belong to the transmitter the model still holds, so they are stored before
    // the new one is selected.
    TakeControls();
    m_model.SelectTransmitter(m_transmitter->GetSelection());
    ShowModel();
}

// When the event arrives the radio button has moved, but the model still points at the previous
// jack. Going from J1 to J3, TakeControls stores the fields under jack 0, then ShowConfigForJack
// gets 2 and ShowModel fills the fields for it.
void TelemetryConfigurationDialog::OnRadiobuttonSelected(wxCommandEvent& event)
{
    TakeControls();
    m_model.ShowConfigForJack(event.GetId() - ID_FIRST_JACK_RADIO);
    ShowModel();
}

void TelemetryConfigurationDialog::OnStxSaveConfigButtonClick(wxCommandEvent&)
{
    wxFileDialog chooser(this, _("Choose a file"), wxString(), _("QV-Ibis_setting.qviset"),
                         GetQVIbisSettingsFileFilter(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    bool saved = false;
    {
        wxBusyCursor busy;
        wxFileName path(chooser.GetPath());
        // Replaces whatever extension was chosen, so a name such as "rat.txt" keeps "rat" and gets
        // QVISET_EXTENSION.
        path.SetExt(wxString::FromUTF8(QVISET_EXTENSION));
        CQVIbisSetting record;
        GetTelemetrySettings(record);
        // GetTelemetrySettings has just taken the typed values into the model, so the controls are
        // refreshed to show what the model now holds.
        ShowModel();
        // WriteFile reports success as 1; any other result reaches SafeSaveFile as a failed write.
        saved = SafeSaveFile(path.GetFullPath(), [&record](wxOutputStream& out) { return record.WriteFile(out) == 1; });
    }
    if (!saved)
        ShowFileError(this, ERROR_OPENING_FOR_WRITING);
}

void TelemetryConfigurationDialog::OnStxLoadConfigButtonClick(wxCommandEvent&)
{
    wxFileDialog chooser(this, _("Choose a file"), wxString(), wxString(), GetQVIbisSettingsFileFilter(),
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const wxString path = chooser.GetPath();
    // Only the extension exactly as the filter writes it is taken; any other file is ignored.
    if (wxFileName(path).GetExt() != wxGetTranslation(wxString::FromUTF8(QVISET_EXTENSION)))
        return;
    // Declared outside the block so that the busy cursor and the log suppression have ended before
    // the error is shown.
    bool opened = false;
    {
        wxBusyCursor busy;
        wxLogNull quiet; // the failure is told below, in the program's words
        wxFileInputStream in(path);
        if (in.IsOk()) {
            // The file is read into a local record, so a failed read leaves the model and the
            // controls untouched.
            CQVIbisSetting record;
            record.ReadFile(in);
            // A file that opened but could not be read (a folder) counts as not opened.
            opened = in.GetLastError() != wxSTREAM_READ_ERROR;
            if (opened)
                SetTelemetrySettings(record);
        }
    }
    // A file that cannot be opened changes nothing: the values being edited stay.
    if (!opened)
        ShowFileError(this, ERROR_OPENING_FOR_READING);
}

// The record is both input and output. The lambda holds it by reference, so the record must stay
// alive until the lambda has run, and the edited values are there once it has.
void CTelemetryDialogConfirmation::Confirm(CQVIbisSetting& settings)
{
    guithread::OnGuiThread([&settings] {
        // Created without a parent, as callers need not have a window. The size given here gives
        // way to the fitted one in Create.
        TelemetryConfigurationDialog dialog(nullptr, TelemetryConfigurationDialog::ID_DIALOG,
                                            _("Telemetry Configuration Dialog"), wxDefaultPosition, wxSize(800, 600),
                                            TelemetryConfigurationDialog::STYLE);
        dialog.SetTelemetrySettings(settings);
        // ShowModal returns after hiding the window, but the dialog object and its controls live
        // until the end of the lambda, so their values can still be read. Its result is not
        // needed.
        dialog.ShowModal();
        // OK and the close box both hand the record back.
        dialog.GetTelemetrySettings(settings);
    });
}

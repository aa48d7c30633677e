/*
 * Builds the about box in two steps and fills it with data that may change. Create makes the
 * window and, through CreateControls, the labels with stand-by texts; UpdateDialogWithData then
 * replaces the date and hardware texts and fits the box to them again. It uses the labels through
 * the member pointers, so Create has to come first. The parent window owns the controls and the
 * dialog owns its sizers, so nothing is deleted here.
 */
#include "app/ui/CAboutDlg.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>

#include "app/CPtlDocument.h"
#include "common/NumberText.h"
#include "common/ui/DialogCreation.h"

#include "app/ui/appicon.xpm"

wxIMPLEMENT_DYNAMIC_CLASS(CAboutDlg, wxDialog);

namespace {
// The program's version number, kept in single precision.
constexpr float kSoftwareVersion = static_cast<float>(CPtlDocument::SOFTWARE_VERSION);
} // namespace

CAboutDlg::CAboutDlg()
{
    // Set in the default constructor, to which the other one delegates, so a caller can change the
    // path between creation and UpdateDialogWithData.
    m_program_path = wxStandardPaths::Get().GetExecutablePath();
}

CAboutDlg::CAboutDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                     long style)
    : CAboutDlg()
{
    Create(parent, id, caption, pos, size, style);
}

bool CAboutDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    // Keeps command events of the controls from travelling on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    Centre(wxBOTH);
    // The box has no buttons: Escape closes it as it closes every other dialog.
    CloseOnEscape(*this);
    return true;
}

wxString CAboutDlg::GetVersionLine()
{
    // Only the word "Version" is translated. Widening the float to double keeps its rounding,
    // which six decimals hide for a number like 2.342.
    return wxT("Plotrella2 ") + _("Version") + wxT(": ") +
           wxString::FromUTF8(numtext::FormatFixed(static_cast<double>(kSoftwareVersion), 6));
}

void CAboutDlg::CreateControls()
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(row);
    m_icon = new wxStaticBitmap(this, 10001, wxBitmap(appicon_xpm), wxDefaultPosition, wxSize(32, 32), 0);
    row->Add(m_icon, 0, wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 0, wxALIGN_TOP, 0);
    m_version = new wxStaticText(this, 10002, GetVersionLine());
    column->Add(m_version, 0, wxALL, 5);
    // The version text only holds the place here; UpdateDialogWithData puts the date in or hides
    // the line.
    m_modified = new wxStaticText(this, 10003, GetVersionLine());
    column->Add(m_modified, 0, wxALL, 5);

    // Zero rows means that the grid adds a row for every two items, so label and value must be
    // added in turn.
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    column->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Hardware Connected: ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_hardware = new wxStaticText(this, 10004, _("None"));
    grid->Add(m_hardware, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Firmware Version:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_firmware = new wxStaticText(this, 10005, wxT("1"));
    grid->Add(m_firmware, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Hardware Serial Number :")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_serial = new wxStaticText(this, 10006, wxT("-"));
    grid->Add(m_serial, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_notice = new wxStaticText(this, 10007, _("Plotrella is made for teaching and research laboratories.") + wxT("\n"));
    column->Add(m_notice, 0, wxALL, 5);
}

void CAboutDlg::UpdateDialogWithData(CPtlDocument* document)
{
    // Without Create there are no labels to fill.
    if (!m_modified)
        return;
    wxDateTime changed;
    // The existence test comes first, so a missing file is not passed to GetTimes. The middle
    // argument of GetTimes is the modification time; access and creation times are not asked for.
    if (!m_program_path.empty() && wxFileName::FileExists(m_program_path) &&
        wxFileName(m_program_path).GetTimes(nullptr, &changed, nullptr) && changed.IsValid()) {
        m_modified->SetLabel(_("Modified on: ") + changed.FormatDate());
        m_modified->Show();
    } else {
        m_modified->Hide();
    }

    // A null document leaves the hardware texts as they are: "None", "1" and "-" on a fresh box.
    if (document) {
        wxString name, serial, firmware;
        // The result code is of no interest here: without a device all three texts read "None".
        document->GetDataModule().GetCurrentHardwareInfo(name, serial, firmware);
        m_hardware->SetLabel(name);
        m_firmware->SetLabel(firmware);
        m_serial->SetLabel(serial);
    }
    // The texts changed length (or a line went away): size the box to its content again.
    if (GetSizer()) {
        // Drops the minimum size set for the earlier texts, so the box can also shrink when the
        // date line is hidden.
        SetMinSize(wxDefaultSize);
        GetSizer()->SetSizeHints(this);
    }
}

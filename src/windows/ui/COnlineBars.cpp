/*
 * Supplies what sets each result bar apart from the others, while COnlineResultBar does the common
 * work. Every Create hands CreateBar a slot number, the event type for changed values, four ids, a
 * title and sizes. Every RunSetupDialog loads the document's parameters for that slot into a modal
 * dialog and, on OK only, copies the answers into m_online_data. The slot given to CreateBar and
 * the one given to the dialog must therefore agree.
 */
#include "windows/ui/COnlineBars.h"

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "windows/ui/COnlineSetupDialogs.h"

namespace {

constexpr long kDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

} // namespace

CPVLoopBarPanel::CPVLoopBarPanel(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    // The result of Create is dropped here; code that needs it has to default-construct the bar
    // and call Create itself.
    Create(parent, document, id, pos, size, style);
}

bool CPVLoopBarPanel::Create(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style)
{
    // Slot 1 ties this bar to its change event, and RunSetupDialog repeats the same number.
    return CreateBar(parent, document, 1, wxEVT_TVX_ON_PVLOOP_CHANGED, {16849, 16850, 16851, 16852},
                     _("PVLoop:"), wxSize(22, 22), wxSize(10, 40), id, pos, size, style);
}

bool CPVLoopBarPanel::RunSetupDialog()
{
    COnlinePVLoopSetupDlg dialog(this, 16853, _("Online Calculation Setup"), wxDefaultPosition, wxSize(400, 300),
                                 kDialogStyle);
    // The parameters are loaded before the dialog is shown, so that the user edits the values for
    // this slot.
    dialog.SetupDialogParameters(m_document, 1);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The dialog is a local object and still exists after ShowModal returns, so its fields can be
    // read here. Cancelling returns earlier and leaves m_online_data as it was.
    dialog.GetDataFromDialog(m_online_data, nullptr);
    return true;
}

CBPBarPanel::CBPBarPanel(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxPoint& pos,
                         const wxSize& size, long style)
{
    Create(parent, document, id, pos, size, style);
}

bool CBPBarPanel::Create(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxPoint& pos,
                         const wxSize& size, long style)
{
    return CreateBar(parent, document, 2, wxEVT_TVX_ON_BPDATA_CHANGED, {10000, 10001, 10002, 10003},
                     _("BP. Calc:"), wxSize(22, 22), wxSize(-1, 40), id, pos, size, style);
}

bool CBPBarPanel::RunSetupDialog()
{
    // The same dialog class as for the PV loop bar; the slot passed below is what selects the
    // blood pressure parameters.
    COnlinePVLoopSetupDlg dialog(this, 16853, _("Online Calculation Setup"), wxDefaultPosition, wxSize(400, 300),
                                 kDialogStyle);
    dialog.SetupDialogParameters(m_document, 2);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetDataFromDialog(m_online_data, nullptr);
    return true;
}

CMetabolicBarPanel::CMetabolicBarPanel(wxWindow* parent, CPtlDocument* document, int slot, wxWindowID id,
                                       const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, document, slot, id, pos, size, style);
}

bool CMetabolicBarPanel::Create(wxWindow* parent, CPtlDocument* document, int slot, wxWindowID id,
                                const wxPoint& pos, const wxSize& size, long style)
{
    // Only 4 is kept; any other value falls back to 3, so 0 or 7 gives a breath-by-breath bar. The
    // event is chosen from this corrected slot, not from the argument, which keeps the two in
    // step.
    const int own = slot == 4 ? 4 : 3;
    return CreateBar(parent, document, own, own == 3 ? wxEVT_TVX_ON_MBDATA_CHANGED : wxEVT_TVX_ON_MCDATA_CHANGED,
                     {10051, 10052, 10053, 10055}, _("Metabolic:"), wxSize(16, 16), wxSize(-1, 40), id, pos,
                     size, style);
}

bool CMetabolicBarPanel::RunSetupDialog()
{
    ConlineMBsetupdlg dialog(this, 10000, _("Online Metabolic Calculations Setup"), wxDefaultPosition,
                             wxSize(400, 300), kDialogStyle);
    // Uses m_slot where the other bars pass a literal, since this class serves two slots.
    dialog.SetupDialogParameters(m_document, m_slot);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetDataFromDialog(m_online_data, nullptr);
    return true;
}

COSBBarPanel::COSBBarPanel(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style)
{
    Create(parent, document, id, pos, size, style);
}

bool COSBBarPanel::Create(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxPoint& pos,
                          const wxSize& size, long style)
{
    return CreateBar(parent, document, 5, wxEVT_TVX_ON_OSB_CHANGED, {16862, 16863, 16864, 16865}, _("OSB:"),
                     wxSize(22, 22), wxSize(10, 40), id, pos, size, style);
}

bool COSBBarPanel::RunSetupDialog()
{
    COnlineOSBSetupDlg dialog(this, 10000, _("Online Calculation Setup"), wxDefaultPosition, wxSize(400, 300),
                              kDialogStyle);
    dialog.SetupDialogParameters(m_document, 5);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Unlike the other set-up dialogs, this one takes only the data to fill.
    dialog.GetDataFromDialog(m_online_data);
    return true;
}

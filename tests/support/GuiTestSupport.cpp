#include "support/GuiTestSupport.h"

#include "common/WindowPicture.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/window.h>

namespace testsupport {

bool CTestApp::OnInit()
{
    wxInitAllImageHandlers();
    // Messages go to the error output, never into a message box at the next idle moment.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return true;
}

CDialogHook& CDialogHook::Get()
{
    static CDialogHook* hook = [] {
        auto* h = new CDialogHook;
        h->Register();
        return h;
    }();
    return *hook;
}

void CDialogHook::ExpectAnswer(int code)
{
    Expect([code](wxDialog&) { return code; });
}

int CDialogHook::Enter(wxDialog* dialog)
{
    const std::string title = dialog ? dialog->GetTitle().utf8_string() : std::string();
    m_titles.push_back(title);
    if (m_handlers.empty()) {
        ADD_FAILURE() << "unexpected modal dialog \"" << title << "\"";
        return wxID_CANCEL;
    }
    Handler handler = std::move(m_handlers.front());
    m_handlers.pop_front();
    return handler(*dialog);
}

ScopedDialogExpectations::~ScopedDialogExpectations()
{
    if (CDialogHook::Get().PendingExpectations() != 0)
        ADD_FAILURE() << CDialogHook::Get().PendingExpectations() << " expected dialog(s) were not shown";
    CDialogHook::Get().Clear();
}

void RunPendingEvents()
{
    if (!wxTheApp)
        return;
    for (int round = 0; round < 3; ++round) {
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

namespace {

// Pastes the picture of every shown descendant that offers one over what the screen grab holds.
void PasteOfferedPictures(wxWindow* top, wxWindow* window, wxMemoryDC& target)
{
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (auto* offering = dynamic_cast<IWindowPicture*>(child)) {
            wxImage picture;
            if (offering->GetWindowPicture(picture) && picture.IsOk()) {
                const wxPoint at = top->ScreenToClient(child->ClientToScreen(wxPoint(0, 0)));
                target.DrawBitmap(wxBitmap(picture), at.x, at.y);
            }
        }
        PasteOfferedPictures(top, child, target);
    }
}

} // namespace

bool SaveScreenshot(wxWindow* window, const std::string& path)
{
    if (!window || !window->IsShownOnScreen())
        return false;
    RunPendingEvents();
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return false;
    wxBitmap bitmap(size);
    {
        // The grab comes from the screen (the X server's picture of the shown window); children
        // that draw where a grab cannot see offer their own picture instead.
        wxScreenDC source;
        const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
        wxMemoryDC target(bitmap);
        target.Blit(0, 0, size.x, size.y, &source, origin.x, origin.y);
        PasteOfferedPictures(window, window, target);
    }
    if (const wxString folder = wxFileName(wxString::FromUTF8(path)).GetPath(); !folder.empty())
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

} // namespace testsupport

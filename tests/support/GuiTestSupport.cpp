#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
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

bool SaveScreenshot(wxWindow* window, const std::string& path)
{
    if (!window)
        return false;
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return false;
    wxBitmap bitmap(size);
    {
        wxClientDC source(window);
        wxMemoryDC target(bitmap);
        target.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    return bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

} // namespace testsupport

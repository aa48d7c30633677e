// The fixture of an analysis module's window tests: a main frame's document named `FileName()`
// in the test folder, the display's class state reset around each test, and the module dialog
// under test, destroyed at the end.
#pragma once

#include <string>

#include "mainwindow/ui/FrameCommandFixture.h"
#include "model/CDisplayChannel.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

template <typename Dialog> class ModuleDialogTest : public framecommands::FrameCommandTest
{
protected:
    virtual std::string FileName() const = 0;

    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        FrameCommandTest::SetUp();
        wxString name = testsupport::U(dir.File(FileName()));
        doc->SetFileName(name);
    }
    void TearDown() override
    {
        CloseDialog();
        FrameCommandTest::TearDown();
        CDisplayChannel::ResetClassState();
    }
    void CloseDialog()
    {
        if (dialog)
            dialog->Destroy();
        dialog = nullptr;
    }
    // Runs idle passes until the dialog has no recalculation and no graph update pending.
    void Settle()
    {
        ASSERT_TRUE(testsupport::PumpUntil([this] { return !dialog->m_graph_pending && !dialog->m_recalc_pending; }));
    }

    Dialog* dialog = nullptr;
};

// The recording thread: calls one read-and-save poll of the data module after another, resting
// between polls on the process clock, until it is told to stop or a poll ends the run. Joinable;
// the data module joins it in Stop.
#pragma once

#include <wx/thread.h>

#include <atomic>

class CDataModule;

class CDataModuleThread : public wxThread
{
public:
    explicit CDataModuleThread(CDataModule* module);
    // True while Entry runs.
    std::atomic<bool> m_running{false};
    // The code the thread ended with.
    std::atomic<int> m_result{0};

protected:
    ExitCode Entry() override;

private:
    int Run_();
    CDataModule* m_module;
};

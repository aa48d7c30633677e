// The recording thread: calls one read-and-save poll of the data module after another, resting
// between polls on the process clock, until it is told to stop or a poll ends the run. Joinable;
// the data module joins it in Stop.
#pragma once

#include <wx/thread.h>

#include <atomic>

class CAcquisitionSettings;
class CDataModule;

// The chart modes rest up to 3 steps of kChartRestStepMs between polls. A recording that brings
// kManyValuesPerSecond or more (sampling speed x recorded inputs) rests steps a third as long.
constexpr long kChartRestStepMs = 27;
constexpr double kManyValuesPerSecond = 50000.0;
long ChartRestStepMs(const CAcquisitionSettings& settings);

class CDataModuleThread : public wxThread
{
public:
    explicit CDataModuleThread(CDataModule* module);
    // True while Entry runs.
    std::atomic<bool> m_running{false};
    // The code the thread ended with.
    std::atomic<int> m_result{0};
    // The thread ended because memory ran out (its code is 23, as after a self-test).
    std::atomic<bool> m_out_of_memory{false};

protected:
    ExitCode Entry() override;

private:
    int Run_();
    CDataModule* m_module;
};

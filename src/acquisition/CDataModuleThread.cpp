#include "acquisition/CDataModuleThread.h"

#include "common/Clock.h"
#include "common/Events.h"
#include "datamodule/CDataModule.h"

#include <algorithm>
#include <new>

CDataModuleThread::CDataModuleThread(CDataModule* module) : wxThread(wxTHREAD_JOINABLE), m_module(module) {}

wxThread::ExitCode CDataModuleThread::Entry()
{
    m_running = true;
    int result = 0;
    try {
        result = Run_();
    } catch (const std::bad_alloc&) {
        result = 23;
        m_out_of_memory = true;
    }
    m_result = result;
    if (result > 0) {
        PostTvxCommandEvent(m_module, wxEVT_TVX_ON_RECORDING_THREAD_STOPPED);
        GetClock().SleepMs(10);
    }
    m_module->m_thread_state = 0;
    m_running = false;
    return nullptr;
}

long ChartRestStepMs(const CAcquisitionSettings& s)
{
    const double inputs = std::max<double>(1.0, static_cast<double>(s.m_analog_ch_used.count()));
    return s.m_speed * inputs >= kManyValuesPerSecond ? kChartRestStepMs / 3 : kChartRestStepMs;
}

int CDataModuleThread::Run_()
{
    CDataModule& dm = *m_module;
    int result = 0;
    // The first poll waits until the start has told the GUI, so that the started event always
    // comes before the first data event.
    {
        std::unique_lock<std::mutex> lock(dm.m_start_gate_mutex);
        dm.m_start_gate.wait(lock, [&dm] { return dm.m_start_posted || dm.m_thread_state.load() <= 0; });
    }
    const int mode = dm.m_acquisition_settings.m_acq_mode;
    const int devices = dm.m_acquisition_module.GetNumUsedDevices();
    if (devices <= 1 && mode >= 100) {
        dm.TestHardwareDevice();
        dm.m_acquisition_settings.m_acq_mode -= 100;
        return 23;
    }
    const bool chart = mode == 0 || mode == 4;
    int (CDataModule::*poll)() = nullptr;
    if (devices <= 1)
        poll = chart ? &CDataModule::ReadAndSaveData : &CDataModule::ReadAndSaveScopeData;
    else
        poll = chart ? &CDataModule::ReadAndSaveMultipleDeviceData : &CDataModule::ReadAndSaveMultipleDeviceScopeData;

    // The rest between polls: chart modes up to 3 steps of 27 ms, scope modes up to 4 of 25 ms.
    // A chart recording that brings many values a second rests steps a third as long: each poll
    // still carries hundreds of rows, and they reach the live display within some 30 ms instead of
    // 80 ms, for a few more polls a second.
    const int rests = chart ? 3 : 4;
    const long rest_ms = chart ? ChartRestStepMs(dm.m_acquisition_settings) : 25;
    CClock& clock = GetClock();
    while (!TestDestroy() && result <= 0 && dm.m_thread_state.load() > 0) {
        result = (dm.*poll)();
        for (int i = 0; i < rests && !TestDestroy() && result <= 0 && dm.m_thread_state.load() > 0; ++i)
            clock.SleepMs(rest_ms);
        int state = dm.m_thread_state.load();
        while (state == 2 || state == 3) {
            dm.m_thread_state.compare_exchange_strong(state, 3);
            clock.SleepMs(5);
            state = dm.m_thread_state.load();
        }
    }
    return result;
}

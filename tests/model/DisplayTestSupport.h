// Helpers of the display-channel tests: a fixture that puts the class-wide display state back to
// its program-start values around every test, an event counter on the application object, and
// the data module's side of an offline fill.
#pragma once

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "common/Events.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CDisplayChannel.h"

namespace displaytest {

// Counts the data-changed events that reach the application object once pending events are
// processed.
class AppEventCounter
{
public:
    AppEventCounter()
    {
        if (wxAppConsole::GetInstance())
            wxAppConsole::GetInstance()->Bind(wxEVT_TVX_ON_DATA_CHANGED, &AppEventCounter::OnEvent, this);
    }
    ~AppEventCounter()
    {
        if (wxAppConsole::GetInstance())
            wxAppConsole::GetInstance()->Unbind(wxEVT_TVX_ON_DATA_CHANGED, &AppEventCounter::OnEvent, this);
    }
    AppEventCounter(const AppEventCounter&) = delete;
    AppEventCounter& operator=(const AppEventCounter&) = delete;

    // Processes what is pending and returns the number of events seen since the last call.
    int Take()
    {
        if (wxAppConsole::GetInstance())
            wxAppConsole::GetInstance()->ProcessPendingEvents();
        const int n = m_count;
        m_count = 0;
        return n;
    }
    int LastId() const { return m_last_id; }

private:
    void OnEvent(wxCommandEvent& event)
    {
        ++m_count;
        m_last_id = event.GetId();
    }
    int m_count = 0;
    int m_last_id = 0;
};

class DisplayFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        units.m_scale_max = 5.0;
        units.m_scale_min = -5.0;
        units.m_unit_name = wxT("mV");
    }
    void TearDown() override
    {
        if (wxAppConsole::GetInstance())
            wxAppConsole::GetInstance()->ProcessPendingEvents();
        CDisplayChannel::ResetClassState();
    }

    // Fills the channels as the data module does: each block's samples per channel with a
    // separator after every block, then the closing calls.
    static void Fill(std::vector<CDisplayChannel*> channels, const std::vector<std::vector<float>>& blocks,
                     int points, float speed, int sweeps = 1)
    {
        for (CDisplayChannel* ch : channels)
            ch->ReserveDataSize(points, sweeps);
        CDisplayChannel::ClearBlockSeparators();
        int total = 0;
        for (const std::vector<float>& block : blocks) {
            for (CDisplayChannel* ch : channels)
                for (float v : block)
                    ch->AddData(v);
            total += static_cast<int>(block.size());
            CDisplayChannel::AddBlockSeparator(total);
        }
        channels.front()->OnDoneAddingData(total, speed);
        for (CDisplayChannel* ch : channels)
            ch->PadDataIfNecessary(points);
    }

    static std::vector<float> Ramp(int n, float step = 1.0f)
    {
        std::vector<float> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v[static_cast<size_t>(i)] = static_cast<float>(i) * step;
        return v;
    }

    static std::vector<float> Buffer(const CDisplayChannel& ch)
    {
        return std::vector<float>(ch.GetDisplayData().begin(), ch.GetDisplayData().end());
    }

    CChannelUnitsSettings units;
};

} // namespace displaytest

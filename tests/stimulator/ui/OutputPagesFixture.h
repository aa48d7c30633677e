// A frame with a notebook holding the Sequences and the Events page, over a two-stimulator set-up
// with three titled analog inputs whose display channels scale -1 … 1, -5 … 5 and 2 … 2.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "common/ui/CFloatSpin.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDisplayChannel.h"
#include "model/CEvent.h"
#include "model/COutputSequence.h"
#include "stimulator/OutputTestRecords.h"
#include "stimulator/ui/CEventPref.h"
#include "stimulator/ui/COutSeqPref.h"
#include "support/GuiTestSupport.h"

namespace outpages {

using outrecords::MakeEvent;
using outrecords::MakeSequence;
using outrecords::MakeState;

// The states of a small set-up: two stimulator outputs, general, digital outputs 0 … 5, a mark, a
// message, a sound and a program.
inline std::map<int, COutputState> DefaultStates()
{
    std::map<int, COutputState> states;
    for (const COutputState& s :
         {MakeState(0, 1, "Pulse on", "Fire"), MakeState(0, 2, "Pulse off", "Rest", -1),
          MakeState(1, 1, "Pulse on", "Second"), MakeState(2, 1, "Pulse on", "Third"),
          MakeState(32, 0, "Record", "Start recording"), MakeState(32, 1, "Stop", "Stop recording"),
          MakeState(35, 0, "Mark", "M1", -1), MakeState(36, 0, "Message", "Hello"),
          MakeState(41, 0, "Sound", "beep.wav"), MakeState(42, 0, "Program", "/bin/true")})
        states[s.GetId()] = s;
    for (int i = 0; i <= 5; ++i)
        states[33000 + i] = MakeState(33, i, "Dig on", "Output on");
    return states;
}

struct PagesFixture
{
    // Layouts the toolkit cannot honour fail the test.
    testsupport::ToolkitWarningWatch toolkit_warnings;
    CAcquisitionSettings settings;
    std::vector<std::unique_ptr<CDisplayChannel>> channels;
    wxFrame* frame = nullptr;
    wxNotebook* book = nullptr;
    COutSeqPref* seq = nullptr;
    CEventPref* evt = nullptr;

    PagesFixture(int num_stims = 2, int num_douts = 0)
    {
        settings.m_num_dac_ch = num_stims;
        settings.m_num_dout_ch = num_douts;
        const double scales[3][2] = {{-1.0, 1.0}, {-5.0, 5.0}, {2.0, 2.0}};
        const char* titles[3] = {"Pressure", "Flow", "Flat"};
        settings.m_analog_units.resize(3);
        for (int i = 0; i < 3; ++i) {
            CChannelUnitsSettings& u = settings.m_analog_units[static_cast<size_t>(i)];
            u.m_mode_index = 0;
            u.SetTitle(wxString::FromUTF8(titles[i]));
            u.m_scale_min = scales[i][0];
            u.m_scale_max = scales[i][1];
            channels.push_back(std::make_unique<CDisplayChannel>(i, 0, &u, nullptr));
        }
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Output pages"), wxDefaultPosition, wxSize(900, 700));
        book = new wxNotebook(frame, wxID_ANY);
        seq = new COutSeqPref(book, wxID_ANY);
        evt = new CEventPref(book, wxID_ANY);
        book->AddPage(seq, wxT("Sequences"));
        book->AddPage(evt, wxT("Events"));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(book, 1, wxEXPAND);
        frame->SetSizer(sizer);
    }

    // Fills the Sequences page as the dialog does, then the Events page with the page's
    // sequences; the display channels are those of `displayed` (channel ids).
    void Fill(std::map<int, COutputState> states, std::vector<COutputSequence> sequences,
              std::vector<CEvent> events = {}, std::vector<int> displayed = {0, 1, 2})
    {
        seq->m_states = std::move(states);
        seq->m_sequences = std::move(sequences);
        seq->SetSettings(&settings);
        std::vector<CDisplayChannel*> shown;
        for (int id : displayed)
            shown.push_back(channels[static_cast<size_t>(id)].get());
        evt->SetEventVector(std::move(events), &seq->m_sequences, &settings, shown);
        seq->SetSequenceRemovedHandler([this](int index) { evt->OnSequenceRemoved(index); });
        frame->GetSizer()->SetSizeHints(frame);
        frame->Layout();
    }

    // A value typed into a threshold spin and taken, as the spin reports it.
    static void TypeThreshold(CFloatSpin* spin, double value)
    {
        spin->SetValue(value);
        wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, spin->GetId(), spin->GetValue());
        event.SetEventObject(spin);
        spin->HandleWindowEvent(event);
    }

    ~PagesFixture()
    {
        frame->Destroy();
        testsupport::RunPendingEvents();
    }
};

} // namespace outpages

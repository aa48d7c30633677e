// The five online result bars: PV loop (slot 1), blood pressure (slot 2), metabolic (slot 3
// breath by breath or slot 4 mixing chamber) and OSB (slot 5). They differ in their ids, title,
// set-up dialog and in the details COnlineResultBar takes from the slot.
#pragma once

#include "windows/ui/COnlineResultBar.h"

// Gives each kind of online result bar its own class, with named entry points that forward to the
// shared SetupBar and UpdateValues of COnlineResultBar. A bar is made either in one step by the
// full constructor or by default construction followed by Create, which must come before any
// set-up or update. The set-up dialog is the one step each class overrides. Default ids and styles
// are written out in both the constructor and Create, so a change to one needs the same change in
// the other.
class CPVLoopBarPanel : public COnlineResultBar
{
public:
    CPVLoopBarPanel() = default;
    CPVLoopBarPanel(wxWindow* parent, CPtlDocument* document, wxWindowID id = 12239,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, CPtlDocument* document, wxWindowID id = 12239,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxTAB_TRAVERSAL);
    bool SetupPVLoop(bool refresh_only) { return SetupBar(refresh_only); }
    void UpdatePVLoopValues() { UpdateValues(); }

protected:
    bool RunSetupDialog() override;
};

// Differs from the PV loop bar in its slot, ids, title and event, not in how it is driven.
class CBPBarPanel : public COnlineResultBar
{
public:
    CBPBarPanel() = default;
    CBPBarPanel(wxWindow* parent, CPtlDocument* document, wxWindowID id = 12240,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, CPtlDocument* document, wxWindowID id = 12240,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxTAB_TRAVERSAL);
    // Passes refresh_only on unchanged, as the set-up functions of the other bars do.
    bool SetupBPBar(bool refresh_only) { return SetupBar(refresh_only); }
    void UpdateBPValues() { UpdateValues(); }

protected:
    bool RunSetupDialog() override;
};

// One class for both metabolic slots: the slot given at creation, not the class, decides which
// calculation the bar shows.
class CMetabolicBarPanel : public COnlineResultBar
{
public:
    CMetabolicBarPanel() = default;
    // The default id is the same for either slot, so a parent holding both bars should pass
    // distinct ids if it looks them up by id.
    CMetabolicBarPanel(wxWindow* parent, CPtlDocument* document, int slot, wxWindowID id = 12241,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, CPtlDocument* document, int slot, wxWindowID id = 12241,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxTAB_TRAVERSAL);
    bool SetupMetabolicBar(bool refresh_only) { return SetupBar(refresh_only); }
    // Slot 3's and slot 4's update; the slot's event goes out for each row.
    void UpdateMetabolicBYBValues() { UpdateValues(); }
    // Runs the same code as the breath-by-breath function above; the name does not switch the
    // slot, so calling either one updates the slot the bar was created with.
    void UpdateMetabolicMCValues() { UpdateValues(); }

protected:
    bool RunSetupDialog() override;
};

class COSBBarPanel : public COnlineResultBar
{
public:
    COSBBarPanel() = default;
    COSBBarPanel(wxWindow* parent, CPtlDocument* document, wxWindowID id = 12243,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, CPtlDocument* document, wxWindowID id = 12243,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxTAB_TRAVERSAL);
    // Same role as SetupPVLoop and SetupBPBar, under a shorter name.
    bool Setup(bool refresh_only) { return SetupBar(refresh_only); }
    void UpdateOSBValues() { UpdateValues(); }

protected:
    // Returns true only when the dialog was accepted and its data taken over.
    bool RunSetupDialog() override;
};

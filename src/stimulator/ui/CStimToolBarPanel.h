// Stand-in of the stimulator toolbar: the least the recording panel uses. It holds the stimulator
// settings it was given, the selected output and an apply button (id 16492) whose click travels up
// to the recording panel; its label reads "Fire" while recording and "Apply" otherwise. The
// stimulator issue replaces it with the real toolbar.
#pragma once

#include <vector>

#include <wx/panel.h>

#include "model/CDacChannelSettings.h"

class CPtlDocument;
class wxButton;

class CStimToolBarPanel : public wxPanel
{
public:
    enum
    {
        ID_TOOLBAR = 12238,
        ID_APPLY = 16492,
    };

    CStimToolBarPanel(wxWindow* parent, wxWindowID id = ID_TOOLBAR, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    // The document the controls are reloaded from (null: nothing to reload).
    void SetDocument(CPtlDocument* document) { m_document = document; }

    // "Fire" while recording, "Apply" otherwise.
    void ChangeRecordingMode(bool recording);
    // Reloads the controls from the document's acquisition settings.
    void LoadFromAcqSettings();
    void SetDacSettings(std::vector<CDacChannelSettings> settings) { m_settings = std::move(settings); }
    // The settings list built from the controls.
    std::vector<CDacChannelSettings>& UpdateDACSettings() { return m_settings; }

    wxButton* GetApplyButton() const { return m_apply_button; }

    // Index of the output selected in the toolbar.
    int m_selected_output = 0;

private:
    CPtlDocument* m_document = nullptr;
    wxButton* m_apply_button = nullptr;
    std::vector<CDacChannelSettings> m_settings;
};

// The program's user-interface services: real dialogs, the busy cursor, the status bar and gauge,
// program starts and sound.
#pragma once

#include <memory>

#include <wx/log.h>

#include "datamodule/CUiServices.h"

class wxGauge;
class wxStaticText;
class wxStatusBar;
class wxWindow;

class CWxUiServices : public CUiServices
{
public:
    // Sound players tried in this order, by name on PATH.
    static const wxString SOUND_PLAYERS[3];

    explicit CWxUiServices(wxWindow* parent = nullptr);
    ~CWxUiServices() override;
    CWxUiServices(const CWxUiServices&) = delete;
    CWxUiServices& operator=(const CWxUiServices&) = delete;

    // The parent of the dialogs and the controls that show progress (each may be null; borrowed).
    void SetParent(wxWindow* parent) { m_parent = parent; }
    void SetStatusControls(wxStatusBar* status_bar, wxGauge* gauge, wxStaticText* label);
    // How long an operation that may be cancelled runs before its progress dialog shows (500 ms).
    void SetCancelDelay(long milliseconds);
    // How often the progress dialog shows the status and gauge it was given (every 250 ms).
    void SetProgressRefresh(long milliseconds);

    void BeginBusy() override;
    void EndBusy() override;
    CProgress* GetProgress() override;
    void SafeYield() override;
    void ShowMessage(const wxString& message, const wxString& caption) override;
    Answer AskYesNoCancel(const wxString& message, const wxString& caption) override;
    Answer AskYesNo(const wxString& message, const wxString& caption) override;
    Answer ConfirmLoss(const wxString& message, const wxString& caption) override;
    int ChooseOne(const wxString& message, const wxString& caption, const wxArrayString& choices,
                  int initial) override;
    int ChooseOneWithoutCancel(const wxString& message, const wxString& caption, const wxArrayString& choices,
                               int initial) override;
    bool EnterText(const wxString& message, const wxString& caption, wxString& value) override;
    bool ConfirmProgramStart(const wxString& path) override;
    long StartProgram(const std::vector<wxString>& argv, const wxString& working_folder,
                      wxArrayString* output) override;
    long RunProgram(const std::vector<wxString>& argv, const wxString& working_folder,
                    ProgramSession& session) override;
    // Starts the first player of SOUND_PLAYERS found on PATH with the file as its only argument;
    // rings the bell when there is none.
    void PlaySound(const wxString& path) override;
    void Bell() override;
    bool ChooseFileToOpen(const wxString& title, const wxString& wildcard, wxString& path) override;

    // The full path of the first sound player on PATH, empty when there is none.
    static wxString FindSoundPlayer();

private:
    class Progress;
    wxWindow* m_parent;
    std::unique_ptr<Progress> m_progress;
};

// The program's target of the toolkit's message log. What was logged since the last flush is
// shown at once, every message in the text the user reads (none folded away under a details
// button), under the caption of the program's one caption rule (CUiServices::MessageCaption) for
// the gravest of them. Status-bar messages go where the toolkit puts them.
class CMessageLog : public wxLogGui
{
public:
    // Up to this many messages show in a message box; more show in a list the user scrolls.
    static constexpr size_t MOST_IN_BOX = 12;

private:
    void DoShowSingleLogMessage(const wxString& message, const wxString& title, int style) override;
    void DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt& severities,
                                   const wxArrayLong& times, const wxString& title, int style) override;
};

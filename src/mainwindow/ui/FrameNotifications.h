// The main frame's operations that the data side's events reach through the application object.
// The frame implements them; tests of the routing put a recorder in its place.
#pragma once

#include "model/CTvxResultHandOver.h"

class CFrameNotifications
{
public:
    virtual ~CFrameNotifications() = default;

    virtual void OnRecordingStarted(bool recording) = 0;
    virtual void SetPreviewSaveDataMode(bool save) = 0;
    virtual void OnRecordingStopped(bool thread_stopped) = 0;
    virtual void OnDataChanged() = 0;
    virtual void OnDataAcquired() = 0;
    virtual void OnAcqSettingsChanged() = 0;
    virtual void OnAcquiredSweep() = 0;
    virtual void OnStimChangedBySeq() = 0;
    // One result row of an online calculation for the journal: the row its bar's event carried
    // (no values when the event carried none).
    virtual void OnAddOnlinePVLoopDataToJournal(const CTvxResultRow& row) = 0;
    virtual void OnAddOnlineBPDataToJournal(const CTvxResultRow& row) = 0;
    virtual void OnAddOnlineMBDataToJournal(const CTvxResultRow& row) = 0;
    virtual void OnAddOnlineMCDataToJournal(const CTvxResultRow& row) = 0;
    virtual void OnAddOnlineOSBDataToJournal(const CTvxResultRow& row) = 0;
    virtual void OnTestReportDataToJournal() = 0;
};

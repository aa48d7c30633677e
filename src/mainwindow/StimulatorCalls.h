// The document calls of the recording panel's stimulator commands, behind an interface so that
// tests can record what the panel asks for.
#pragma once

#include <vector>

#include "model/CDacChannelSettings.h"

class CPtlDocument;

class IStimulatorCalls
{
public:
    virtual ~IStimulatorCalls() = default;
    // Stores the settings and starts the outputs of `mask` (through the recording loop while
    // recording); `now` asks for the change at once.
    virtual void SetDacSettingsVector(std::vector<CDacChannelSettings>& settings, unsigned mask, bool now) = 0;
    // Stops the outputs of `mask`.
    virtual int StopDacs(unsigned mask) = 0;
};

// The calls answered by the application's document.
class CDocumentStimulatorCalls : public IStimulatorCalls
{
public:
    explicit CDocumentStimulatorCalls(CPtlDocument* document) : m_document(document) {}
    void SetDacSettingsVector(std::vector<CDacChannelSettings>& settings, unsigned mask, bool now) override;
    int StopDacs(unsigned mask) override;

private:
    CPtlDocument* m_document;
};

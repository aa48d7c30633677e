/*
 * Passes the two stimulator calls on to the document; without one the settings are dropped and a
 * stop answers 0.
 */
#include "mainwindow/StimulatorCalls.h"

#include "app/CPtlDocument.h"

void CDocumentStimulatorCalls::SetDacSettingsVector(std::vector<CDacChannelSettings>& settings, unsigned mask,
                                                    bool now)
{
    if (m_document)
        m_document->SetDacSettingsVector(settings, mask, now);
}

int CDocumentStimulatorCalls::StopDacs(unsigned mask)
{
    return m_document ? m_document->StopDacs(mask) : 0;
}

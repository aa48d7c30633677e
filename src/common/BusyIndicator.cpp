/*
 * Keeps one process-wide pointer to the installed indicator; each scope copies it once, so its
 * begin and end calls reach the same object.
 */
#include "common/BusyIndicator.h"

#include <atomic>

namespace {

std::atomic<CBusyIndicator*> g_indicator{nullptr};

} // namespace

void SetBusyIndicator(CBusyIndicator* indicator)
{
    g_indicator = indicator;
}

CBusyIndicator* GetBusyIndicator()
{
    return g_indicator;
}

CBusyScope::CBusyScope() : m_indicator(g_indicator)
{
    if (m_indicator)
        m_indicator->BeginBusy();
}

CBusyScope::~CBusyScope()
{
    if (m_indicator)
        m_indicator->EndBusy();
}

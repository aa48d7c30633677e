// The busy indicator of the code without windows.
//
// Operations that keep the program busy for a moment (refreshing the computed channels of a
// block) show it through this hook; the program's user-interface services install the real
// indicator, and without one (tests, tools) nothing is shown.
#pragma once

class CBusyIndicator
{
public:
    virtual ~CBusyIndicator() = default;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
};

// Installs the indicator (null removes it); the caller keeps it alive while installed.
void SetBusyIndicator(CBusyIndicator* indicator);
CBusyIndicator* GetBusyIndicator();

// Shows the busy indicator for the lifetime of the object.
class CBusyScope
{
public:
    CBusyScope();
    ~CBusyScope();
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    CBusyIndicator* m_indicator;
};

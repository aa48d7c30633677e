#include "common/ui/CFloatSpin.h"

#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "common/ui/LeastSize.h"
#include "common/ui/NumberField.h"

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

wxIMPLEMENT_DYNAMIC_CLASS(CFloatSpin, wxSpinCtrlDouble);

namespace {

// Text longer than this is no number anyone typed; it is never parsed.
constexpr size_t MAX_NUMBER_TEXT = 64;
// Most decimals the toolkit's control shows.
constexpr int MAX_DIGITS = 20;

// The decimals the shortest exact fixed form of `value` has.
int DecimalsNeeded(double value)
{
    const std::string text = numtext::FormatShortestFixed(value);
    const size_t point = text.find('.');
    if (point == std::string::npos)
        return 0;
    return std::min(MAX_DIGITS, static_cast<int>(text.size() - point - 1));
}

// The GTK control takes only digits and a sign as typed text ("numeric" mode), so exponents and
// decimals beyond its shown digits could not be typed; this control checks the text itself. The
// toolkit's library has already loaded GTK, whose function is looked up at run time.
void AllowAnyTypedText(wxWindow* control)
{
#ifdef __WXGTK__
    using SetNumeric = void (*)(void*, int);
    static const auto set_numeric = reinterpret_cast<SetNumeric>(dlsym(RTLD_DEFAULT, "gtk_spin_button_set_numeric"));
    if (set_numeric && control->GetHandle())
        set_numeric(control->GetHandle(), 0);
#else
    (void)control;
#endif
}

// Sets the width in characters of the GTK field `control`.
void SetFieldWidthChars(wxWindow* control, int chars)
{
#ifdef __WXGTK__
    using SetWidthChars = void (*)(void*, int);
    static const auto set_width_chars =
        reinterpret_cast<SetWidthChars>(dlsym(RTLD_DEFAULT, "gtk_entry_set_width_chars"));
    if (set_width_chars && control->GetHandle())
        set_width_chars(control->GetHandle(), chars);
#else
    (void)control;
    (void)chars;
#endif
}

// The value the GTK control `control` holds (its adjustment's), not read from its text.
double HeldValue(const wxWindow* control, double fallback)
{
#ifdef __WXGTK__
    using GetValue = double (*)(void*);
    static const auto get_value = reinterpret_cast<GetValue>(dlsym(RTLD_DEFAULT, "gtk_spin_button_get_value"));
    if (get_value && control->GetHandle())
        return get_value(control->GetHandle());
#else
    (void)control;
#endif
    return fallback;
}

// Calls `on_leave` with `data` when the GTK control `control` loses the focus, before the control
// itself reads its text (and shows its value again in place of text that is no number).
void WatchFocusOut(wxWindow* control, int (*on_leave)(void*, void*, void*), void* data)
{
#ifdef __WXGTK__
    using Connect = unsigned long (*)(void*, const char*, void*, void*, void*, int);
    static const auto connect = reinterpret_cast<Connect>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    if (connect && control->GetHandle())
        connect(control->GetHandle(), "focus-out-event", reinterpret_cast<void*>(on_leave), data, nullptr, 0);
#else
    (void)control;
    (void)on_leave;
    (void)data;
#endif
}

// Characters kept for the decimals of a control that shows as many as its value needs.
constexpr int FREE_DECIMALS_ROOM = 1;

} // namespace

CFloatSpin::CFloatSpin(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size,
                       long style, int min, int max, int initial, int digits, const wxString& name)
{
    Create(parent, id, value, pos, size, style, min, max, initial, digits, name);
}

bool CFloatSpin::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                        const wxSize& size, long style, int min, int max, int initial, int digits,
                        const wxString& name)
{
    m_digits = digits < 0 ? -1 : std::min(digits, MAX_DIGITS);
    const double low = std::min(min, max);
    const double high = std::max(min, max);
    double start = initial;
    double typed = 0.0;
    if (!value.empty() && ParseFinite(value, typed))
        start = typed;
    m_value = std::clamp(start, low, high);
    if (!wxSpinCtrlDouble::Create(parent, id, wxEmptyString, pos, size, style, low, high, m_value, 1.0, name))
        return false;
    AllowAnyTypedText(this);
    Bind(wxEVT_KILL_FOCUS, &CFloatSpin::OnKillFocus, this);
    WatchFocusOut(this, &CFloatSpin::OnGtkFocusOut, this);
    Bind(wxEVT_KEY_DOWN, &CFloatSpin::OnKeyDown, this);
    ShowValue();
    // A width the dialog asks for that leaves no room for the field and both buttons is widened,
    // now and whenever the range or the digits widen the field.
    m_wanted_width = size.x;
    m_created = true;
    SetSizeAtLeastBest(this, wxSize(m_wanted_width, -1));
    return true;
}

bool CFloatSpin::ParseFinite(const wxString& text, double& value)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    if (trimmed.empty() || trimmed.length() > MAX_NUMBER_TEXT)
        return false;
    // The nearest double, so the text of a value shown reads back as that value.
    return numtext::ParseTypedNumber(trimmed.utf8_string(), value);
}

wxString CFloatSpin::FormatValue(double value) const
{
    if (m_digits < 0)
        return wxString::FromUTF8(numtext::FormatShortestFixed(value));
    if (m_format.Contains(wxT("g")))
        return wxString::FromUTF8(numtext::FormatG(value, std::max(1, m_digits)));
    return wxString::FromUTF8(numtext::FormatFixed(value, m_digits));
}

void CFloatSpin::ShowValue()
{
    const int digits = m_digits < 0 ? DecimalsNeeded(m_value) : m_digits;
    if (static_cast<int>(wxSpinCtrlDouble::GetDigits()) != digits)
        wxSpinCtrlDouble::SetDigits(static_cast<unsigned>(digits));
    // The toolkit's control writes its text from the value it holds; setting it again rewrites the
    // text, so typed text that was not taken disappears.
    wxSpinCtrlDouble::SetValue(m_value);
    if (m_keeps_stored)
        wxSpinCtrlDouble::SetValue(wxString());
}

void CFloatSpin::SetRange(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    const double low = std::min(min, max);
    const double high = std::max(min, max);
    m_value = std::clamp(m_value, low, high);
    wxSpinCtrlDouble::SetRange(low, high);
    ShowValue();
}

void CFloatSpin::SetIncrement(double increment)
{
    if (std::isfinite(increment) && increment > 0.0)
        wxSpinCtrlDouble::SetIncrement(increment);
    ShowValue();
}

void CFloatSpin::SetIncrement(double increment, int digits, const wxString& format)
{
    m_digits = digits < 0 ? -1 : std::min(digits, MAX_DIGITS);
    m_format = format;
    SetIncrement(increment);
}

bool CFloatSpin::SetValue(double value)
{
    if (!std::isfinite(value) || value < GetMin() || value > GetMax())
        return false;
    m_value = value;
    m_keeps_stored = false;
    ShowValue();
    return true;
}

bool CFloatSpin::ShowStoredValue(double value)
{
    if (std::isfinite(value))
        return SetValue(value);
    m_keeps_stored = true;
    m_stored = value;
    ShowValue();
    return true;
}

void CFloatSpin::SetValue(const wxString& text)
{
    double value = 0.0;
    if (ParseFinite(text, value))
        SetValue(value);
}

double CFloatSpin::GetValue() const
{
    double typed = 0.0;
    if (ParseFinite(GetTextValue(), typed))
        return std::clamp(typed, GetMin(), GetMax());
    return m_keeps_stored ? m_stored : m_value;
}

bool CFloatSpin::IsRefused(const wxString& text) const
{
    double typed = 0.0;
    if (ParseFinite(text, typed))
        return false;
    return !(m_keeps_stored && wxString(text).Trim(true).Trim(false).empty());
}

void CFloatSpin::TakeTypedValue()
{
    TakeTyped(false);
}

void CFloatSpin::TakeTyped(bool defer)
{
    const double before = m_value;
    const bool was_stored = m_keeps_stored;
    const wxString text = GetTextValue();
    double typed = 0.0;
    if (ParseFinite(text, typed)) {
        m_value = std::clamp(typed, GetMin(), GetMax());
        m_keeps_stored = false;
    } else if (IsRefused(text)) {
        m_refused = true;
        m_refused_text = text;
    }
    ShowValue();
    if (m_refused) {
        m_refused = false;
        numberfield::ReportNotANumber(this, m_refused_text, wxString(), defer);
    }
    if (m_value != before || was_stored != m_keeps_stored) {
        wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, GetId(), m_value);
        event.SetEventObject(this);
        HandleWindowEvent(event);
    }
}

void CFloatSpin::GtkSetEntryWidth()
{
    const int ends = static_cast<int>(std::max(FormatValue(GetMin()).length(), FormatValue(GetMax()).length()));
    const int chars = ends + (m_digits < 0 ? FREE_DECIMALS_ROOM : 0);
    if (chars == m_field_chars)
        return;
    m_field_chars = chars;
    SetFieldWidthChars(this, chars);
    InvalidateBestSize();
    if (!m_created)
        return;
    // Grown past the width it was given or laid out in: take the width the field now needs (a
    // later layout of the dialog places the neighbours).
    const int best = GetBestSize().x;
    if (GetSize().x < best || (GetMinSize().x != wxDefaultCoord && GetMinSize().x < best))
        SetSizeAtLeastBest(this, wxSize(m_wanted_width, -1));
}

wxSpinCtrlGTKBase::GTKInputResult CFloatSpin::GTKInput(double* value) const
{
    // Text that is no finite number keeps the value; a number is brought into the range.
    double typed = 0.0;
    *value = ParseFinite(GetTextValue(), typed) ? std::clamp(typed, GetMin(), GetMax()) : m_value;
    return GTKInput_Converted;
}

bool CFloatSpin::GTKOutput(wxString* text) const
{
    if (m_digits >= 0)
        return wxSpinCtrlDouble::GTKOutput(text);
    *text = wxString::FromUTF8(numtext::FormatShortestFixed(HeldValue(this, m_value)));
    return true;
}

void CFloatSpin::GTKValueChanged()
{
    // An arrow step: the toolkit's control has written the stepped value as its text already.
    double shown = 0.0;
    if (ParseFinite(GetTextValue(), shown)) {
        m_value = std::clamp(shown, GetMin(), GetMax());
        m_keeps_stored = false;
    }
    wxSpinCtrlDouble::GTKValueChanged();
}

int CFloatSpin::OnGtkFocusOut(void*, void*, void* self)
{
    auto* spin = static_cast<CFloatSpin*>(self);
    const wxString text = spin->GetTextValue();
    spin->m_refused = spin->IsRefused(text);
    spin->m_refused_text = text;
    return 0; // the control goes on to read its text
}

void CFloatSpin::OnKillFocus(wxFocusEvent& event)
{
    TakeTyped(true);
    event.Skip();
}

void CFloatSpin::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        TakeTypedValue();
    event.Skip();
}

// The floating-point spin control of the dialogs: a small layer over the toolkit's double spin
// control that gives every dialog the same rules.
//
// - Created from an integer range and initial value, or from an initial text, and a digits count;
//   -1 digits leaves the shown decimals to the control: the value is shown in its shortest exact
//   form, so the text always shows the value itself.
// - Range, increment and value are doubles. SetRange brings the value into the new range (to the
//   nearest bound). SetValue outside the range (or not finite) is refused and the control keeps
//   the value it had.
// - GetValue is the value as the text shows it; text the user typed is taken over first, brought
//   into the range. A loaded value that is no finite number shows as an empty field and reads
//   back as loaded until the user enters a number. Text that is no finite number ("nan", "inf", letters, overlong text) is never
//   taken: the control keeps its value and shows it again.
// - A typed value is taken, brought into the range, on Enter or when the field loses the focus;
//   the arrows (buttons and keys) step by the increment within the range. Typed text is read with a
//   point or the user's locale decimal separator; text that is no number is refused with a message
//   naming the field (the label before it), and the field keeps its value.
// - A value change by an arrow step or by a taken typed value sends one wxEVT_SPINCTRLDOUBLE to the
//   owner; every change of the text sends wxEVT_TEXT.
#pragma once

#include <wx/spinctrl.h>

class CFloatSpin : public wxSpinCtrlDouble
{
    wxDECLARE_DYNAMIC_CLASS(CFloatSpin);

public:
    CFloatSpin() = default;
    CFloatSpin(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxSP_ARROW_KEYS, int min = 0, int max = 100, int initial = 0, int digits = -1,
               const wxString& name = wxT("wxSpinCtrlDbl"));
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxSP_ARROW_KEYS, int min = 0, int max = 100, int initial = 0, int digits = -1,
                const wxString& name = wxT("wxSpinCtrlDbl"));

    void SetRange(double min, double max);
    void SetIncrement(double increment);
    // The increment with the decimals to show (-1: left to the control) and a printf-like form of
    // the number, kept for FormatValue: "%g" gives the decimals as significant digits, any other
    // form the fixed form. The control itself always shows the fixed form.
    void SetIncrement(double increment, int digits, const wxString& format);
    // False (and nothing changes) when `value` is outside the range or not finite.
    bool SetValue(double value);
    // Shows a value loaded from a file. A finite value is set as SetValue sets it. A value that is
    // no finite number cannot be shown: the field is left empty and GetValue gives that value back
    // until a number is typed, stepped to or set, so closing a dialog without touching the field
    // stores what was loaded, never the number the field happened to hold.
    bool ShowStoredValue(double value);
    void SetValue(const wxString& text);
    double GetValue() const;
    int GetDigits() const { return m_digits; }

    // Takes the text in the field as typed: a finite number is brought into the range and becomes
    // the value (one wxEVT_SPINCTRLDOUBLE when that changed it); anything else is refused with a
    // message naming the field (shown before this returns) and the value shown again. The control
    // does this on Enter and on losing the focus (then the message follows the focus change).
    void TakeTypedValue();
    // The text the control shows for `value` with its digits and form.
    wxString FormatValue(double value) const;
    // `text` as a finite number typed by the user (a point or the locale's decimal separator, the
    // whole text a number); false for anything else.
    static bool ParseFinite(const wxString& text, double& value);

    // Hooks of the toolkit's control: reading the typed text, and a value changed by its arrows.
    GTKInputResult GTKInput(double* value) const override;
    // The text of a value the toolkit's control writes itself (after it read typed text): the
    // value's own form, so that a typed 0.5 does not show, and then read back, as the "0" of the
    // decimals the control had.
    bool GTKOutput(wxString* text) const override;
    void GTKValueChanged() override;

protected:
    // The field's width in characters: room for the range's ends in the form shown (one more where
    // the value decides the decimals). It follows the range and the digits, never the value shown,
    // so the control keeps fitting the width its dialog laid it out in.
    void GtkSetEntryWidth() override;

private:
    void OnKillFocus(wxFocusEvent& event);
    // The GTK control loses the focus: the text as the user left it, before the control reads it.
    static int OnGtkFocusOut(void* widget, void* event, void* self);
    // TakeTypedValue; a refusal's message is shown once the current event is done when `defer`.
    void TakeTyped(bool defer);
    void OnKeyDown(wxKeyEvent& event);
    // Shows m_value with the decimals it needs (or the fixed digits).
    void ShowValue();
    // Whether `text` in the field is no number the control takes (an empty field showing a stored
    // value that is no number is one it takes).
    bool IsRefused(const wxString& text) const;

    double m_value = 0.0;
    // The loaded value that is no finite number, while the field shows no text for it.
    bool m_keeps_stored = false;
    double m_stored = 0.0;
    int m_digits = -1;
    wxString m_format;
    int m_field_chars = -1;
    int m_wanted_width = -1;
    bool m_created = false;
    // Text that is no number in the field as the user left it (the toolkit's control then shows
    // the value again before the focus change reaches this control); told once the field is left.
    bool m_refused = false;
    wxString m_refused_text;
};

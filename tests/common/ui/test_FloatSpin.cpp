// The floating-point spin control under a display: range, refused values, typed text taken over
// on reading, on Enter and on losing the focus, arrow steps, text that is no number, and the
// events that reach the owner.
#include <dlfcn.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "common/ui/CFloatSpin.h"
#include "support/GuiTestSupport.h"

namespace {

// What a user does to the GTK control: typing into its field and pressing an arrow. The GTK
// library is loaded by the toolkit; its functions are looked up at run time.
void Type(CFloatSpin& spin, const std::string& text)
{
    using SetText = void (*)(void*, const char*);
    static const auto set_text = reinterpret_cast<SetText>(dlsym(RTLD_DEFAULT, "gtk_entry_set_text"));
    ASSERT_NE(set_text, nullptr);
    set_text(spin.GetHandle(), text.c_str());
}

void ArrowUp(CFloatSpin& spin)
{
    using Spin = void (*)(void*, int, double);
    static const auto spin_button = reinterpret_cast<Spin>(dlsym(RTLD_DEFAULT, "gtk_spin_button_spin"));
    ASSERT_NE(spin_button, nullptr);
    spin_button(spin.GetHandle(), 0 /* GTK_SPIN_STEP_FORWARD */, 0.0);
}

class FloatSpinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("spin"));
        spin = new CFloatSpin(frame, 15982, wxT("100000"), wxDefaultPosition, wxSize(100, -1), wxSP_ARROW_KEYS, 1000,
                              1000000000, 0, -1);
        spin->SetIncrement(10000);
        frame->Show();
        testsupport::RunPendingEvents();
        spin->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) { ++spins; });
        spin->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ++texts; });
    }
    void TearDown() override
    {
        frame->Destroy();
        testsupport::RunPendingEvents();
    }
    void LoseFocus()
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, spin->GetId());
        event.SetEventObject(spin);
        spin->HandleWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    CFloatSpin* spin = nullptr;
    int spins = 0;
    int texts = 0;
};

TEST_F(FloatSpinTest, RangeValueTypedTextAndArrowsFollowTheRules)
{
    // The initial text wins over the integer initial value.
    EXPECT_EQ(spin->GetValue(), 100000.0);
    EXPECT_EQ(spin->GetTextValue(), wxT("100000"));

    // A value outside the range is refused; the control keeps its value.
    EXPECT_FALSE(spin->SetValue(500.0));
    EXPECT_EQ(spin->GetValue(), 100000.0);
    EXPECT_FALSE(spin->SetValue(std::nan("")));
    EXPECT_EQ(spin->GetValue(), 100000.0);

    // A narrower range moves the value to its nearest bound.
    spin->SetRange(200000, 300000);
    EXPECT_EQ(spin->GetValue(), 200000.0);
    EXPECT_EQ(spin->GetTextValue(), wxT("200000"));

    // Typed text is read without Enter, with the decimals it has.
    Type(*spin, "250000.5");
    EXPECT_EQ(spin->GetValue(), 250000.5);
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(spins, 0);

    // A typed value outside the range is brought into it when the field loses the focus, and
    // the owner hears of the change once.
    Type(*spin, "9e9");
    LoseFocus();
    EXPECT_EQ(spin->GetValue(), 300000.0);
    EXPECT_EQ(spin->GetTextValue(), wxT("300000"));
    EXPECT_EQ(spins, 1);

    // An arrow step at the maximum stays there.
    ArrowUp(*spin);
    testsupport::RunPendingEvents();
    EXPECT_EQ(spin->GetValue(), 300000.0);

    // A step inside the range moves by the increment and is one spin event.
    spins = 0;
    ASSERT_TRUE(spin->SetValue(250000.0));
    ArrowUp(*spin);
    testsupport::RunPendingEvents();
    EXPECT_EQ(spin->GetValue(), 260000.0);
    EXPECT_EQ(spins, 1);

    // Enter takes a typed value as the focus loss does.
    spins = 0;
    Type(*spin, "210000");
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;
    spin->HandleWindowEvent(enter);
    EXPECT_EQ(spin->GetValue(), 210000.0);
    EXPECT_EQ(spins, 1);
}

TEST_F(FloatSpinTest, TextThatIsNoFiniteNumberLeavesTheValue)
{
    ASSERT_TRUE(spin->SetValue(123456.0));
    for (const std::string& text :
         {std::string("abc"), std::string("nan"), std::string("inf"), std::string("-inf"), std::string("1e400"),
          std::string(""), std::string(10000, '9'), std::string("12,5"), std::string("1.2.3")}) {
        spins = 0;
        Type(*spin, text);
        EXPECT_EQ(spin->GetValue(), 123456.0) << text.substr(0, 20);
        // Refused with a word once the focus has moved on.
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK);
        LoseFocus();
        testsupport::RunPendingEvents();
        EXPECT_EQ(spin->GetValue(), 123456.0) << text.substr(0, 20);
        EXPECT_EQ(spin->GetTextValue(), wxT("123456")) << text.substr(0, 20);
        EXPECT_EQ(spins, 0) << text.substr(0, 20);
    }
}

// A loaded value that is no number shows as an empty field and reads back as loaded until the
// user enters a number; text that is no number does not end that.
TEST_F(FloatSpinTest, StoredValueThatIsNoNumberReadsBackUntilANumberIsEntered)
{
    for (const double stored : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        ASSERT_TRUE(spin->SetValue(123456.0));
        spins = 0;
        EXPECT_TRUE(spin->ShowStoredValue(stored));
        EXPECT_EQ(spin->GetTextValue(), wxString());
        EXPECT_TRUE(std::isnan(stored) ? std::isnan(spin->GetValue()) : spin->GetValue() == stored);
        spin->SetRange(1000, 2000000);
        LoseFocus();
        Type(*spin, "abc");
        {
            testsupport::ScopedDialogExpectations expect;
            testsupport::ExpectMessageBox(wxID_OK);
            LoseFocus();
            testsupport::RunPendingEvents();
        }
        EXPECT_EQ(spin->GetTextValue(), wxString());
        EXPECT_TRUE(std::isnan(stored) ? std::isnan(spin->GetValue()) : spin->GetValue() == stored);
        EXPECT_EQ(spins, 0);
        // A typed number is taken even when it is the number the field held, and heard once.
        Type(*spin, "123456");
        LoseFocus();
        EXPECT_EQ(spin->GetValue(), 123456.0);
        EXPECT_EQ(spins, 1);
    }
    // An arrow step from the empty field, or a value set, ends it too.
    spin->ShowStoredValue(std::nan(""));
    ArrowUp(*spin);
    testsupport::RunPendingEvents();
    EXPECT_TRUE(std::isfinite(spin->GetValue()));
    spin->ShowStoredValue(std::nan(""));
    ASSERT_TRUE(spin->SetValue(5000.0));
    EXPECT_EQ(spin->GetValue(), 5000.0);
    // A finite value outside the range is refused as SetValue refuses it.
    EXPECT_FALSE(spin->ShowStoredValue(1.0));
    EXPECT_EQ(spin->GetValue(), 5000.0);
}

TEST_F(FloatSpinTest, FixedDigitsAndFormsOfTheIncrement)
{
    auto* fixed = new CFloatSpin(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                 10, 3, 2);
    EXPECT_EQ(fixed->GetValue(), 3.0);
    EXPECT_EQ(fixed->GetTextValue(), wxT("3.00"));
    fixed->SetIncrement(0.5, 1, wxT("%f"));
    EXPECT_EQ(fixed->GetTextValue(), wxT("3.0"));
    ASSERT_TRUE(fixed->SetValue(2.25));
    fixed->SetIncrement(0.5, -1, wxString());
    EXPECT_EQ(fixed->GetTextValue(), wxT("2.25"));
    // An integer initial value outside its own range starts at the nearest bound.
    auto* clamped = new CFloatSpin(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                   5, 10, 50, -1);
    EXPECT_EQ(clamped->GetValue(), 10.0);
}

} // namespace

// The tests' own way of setting a control goes through the float spin's calls: its value reads
// back as set, once, and a value outside the range is refused.
TEST_F(FloatSpinTest, TheTestHelperSetsTheSpinsOwnValue)
{
    ASSERT_TRUE(testsupport::SetControlValue(spin, "2500.5"));
    EXPECT_EQ(spin->GetValue(), 2500.5);
    EXPECT_EQ(spins, 1);
    EXPECT_FALSE(testsupport::SetControlValue(spin, "5"));
    EXPECT_EQ(spin->GetValue(), 2500.5);
}

// The control never sits narrower than its field and both buttons need: not when a dialog asks
// for a tiny width, not after its range widens the field; and the width does not follow the
// decimals of the value shown, so a laid-out dialog keeps fitting.
TEST(FloatSpinWidth, LeavesRoomForTheFieldAndButtons)
{
    testsupport::ToolkitWarningWatch warnings;
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxT("spin width"));
    auto* tiny = new CFloatSpin(frame, wxID_ANY, wxT("0"), wxPoint(0, 0), wxSize(20, -1), wxSP_ARROW_KEYS, 0, 100, 0);
    auto* wide = new CFloatSpin(frame, wxID_ANY, wxT("0"), wxPoint(0, 50), wxSize(300, -1), wxSP_ARROW_KEYS, 0, 100, 0);
    frame->Show();
    testsupport::RunPendingEvents();
    EXPECT_GE(tiny->GetSize().x, tiny->GetBestSize().x);
    EXPECT_GT(tiny->GetSize().x, 20);
    EXPECT_EQ(wide->GetSize().x, 300);

    const int width = tiny->GetBestSize().x;
    for (double value : {12.625, 0.5, 99.0}) {
        ASSERT_TRUE(tiny->SetValue(value));
        EXPECT_EQ(tiny->GetBestSize().x, width) << value;
    }
    tiny->SetRange(-100000.0, 100000.0);
    EXPECT_GT(tiny->GetBestSize().x, width);
    EXPECT_GE(tiny->GetSize().x, tiny->GetBestSize().x);
    testsupport::RunPendingEvents();
    frame->Destroy();
    testsupport::RunPendingEvents();
}

/*
 * Fills a rich-text style sheet with paragraph and character styles. Each block follows the same
 * path: shared base attributes, the settings of the style, a flag mask, then a named definition
 * handed to the sheet. The mask decides what a style changes when it is applied, so a value set
 * without its flag has no effect on the text. The definitions are new objects at each call, so a
 * second call on the same sheet adds them again.
 */
#include "app/ui/JournalStyles.h"

#include <wx/font.h>
#include <wx/richtext/richtextstyles.h>

namespace {

// Gives the face of `font` at 12 points. Callers replace the flags afterwards, so face and size
// count only where their masks keep them.
wxRichTextAttr BaseAttributes(const wxFont& font)
{
    wxRichTextAttr attr;
    attr.SetFontFaceName(font.GetFaceName());
    attr.SetFontSize(12);
    return attr;
}

} // namespace

void FillJournalStyleSheet(wxRichTextStyleSheet* sheet)
{
    if (!sheet)
        return;
    const wxFont roman(wxFontInfo(12).Family(wxFONTFAMILY_ROMAN));
    const wxFont swiss(wxFontInfo(12).Family(wxFONTFAMILY_SWISS));

    {
        wxRichTextAttr attr = BaseAttributes(roman);
        wxArrayInt tabs;
        // Tab stops are in tenths of a millimetre: 0, 254, 508 and so on up to 25146, one every
        // 25.4 mm or one inch.
        for (int i = 0; i < 100; ++i)
            tabs.Add(i * 254);
        attr.SetTabs(tabs);
        attr.SetFlags(wxTEXT_ATTR_TEXT_COLOUR | wxTEXT_ATTR_BACKGROUND_COLOUR | wxTEXT_ATTR_FONT_FACE |
                      wxTEXT_ATTR_FONT_SIZE | wxTEXT_ATTR_FONT_WEIGHT | wxTEXT_ATTR_FONT_ITALIC |
                      wxTEXT_ATTR_FONT_UNDERLINE | wxTEXT_ATTR_ALIGNMENT | wxTEXT_ATTR_LEFT_INDENT |
                      wxTEXT_ATTR_RIGHT_INDENT | wxTEXT_ATTR_TABS | wxTEXT_ATTR_PARA_SPACING_AFTER |
                      wxTEXT_ATTR_PARA_SPACING_BEFORE | wxTEXT_ATTR_LINE_SPACING | wxTEXT_ATTR_BULLET_STYLE |
                      wxTEXT_ATTR_BULLET_NUMBER);
        auto* style = new wxRichTextParagraphStyleDefinition(wxT("Normal"));
        style->SetStyle(attr);
        // The sheet takes ownership of the definition, so it must not be deleted here.
        sheet->AddParagraphStyle(style);
    }
    {
        wxRichTextAttr attr = BaseAttributes(roman);
        // The second argument is relative to the first: every line starts 10 mm in.
        attr.SetLeftIndent(100, 0);
        attr.SetFlags(wxTEXT_ATTR_LEFT_INDENT | wxTEXT_ATTR_RIGHT_INDENT);
        auto* style = new wxRichTextParagraphStyleDefinition(wxT("Indented"));
        style->SetStyle(attr);
        sheet->AddParagraphStyle(style);
    }
    {
        wxRichTextAttr attr = BaseAttributes(swiss);
        // The first line starts at 100, and the following lines at 100 - 100 = 0.
        attr.SetLeftIndent(100, -100);
        attr.SetFlags(wxTEXT_ATTR_LEFT_INDENT | wxTEXT_ATTR_RIGHT_INDENT);
        auto* style = new wxRichTextParagraphStyleDefinition(wxT("First Line Indented"));
        style->SetStyle(attr);
        sheet->AddParagraphStyle(style);
    }
    {
        wxRichTextAttr attr = BaseAttributes(roman);
        attr.SetFontWeight(wxFONTWEIGHT_BOLD);
        // With only the weight flagged, the style keeps the face, size and colour of the text it
        // is applied to.
        attr.SetFlags(wxTEXT_ATTR_FONT_WEIGHT);
        auto* style = new wxRichTextCharacterStyleDefinition(wxT("Bold"));
        style->SetStyle(attr);
        sheet->AddCharacterStyle(style);
    }
    {
        wxRichTextAttr attr = BaseAttributes(roman);
        attr.SetFontStyle(wxFONTSTYLE_ITALIC);
        attr.SetFlags(wxTEXT_ATTR_FONT_ITALIC);
        auto* style = new wxRichTextCharacterStyleDefinition(wxT("Italic"));
        style->SetStyle(attr);
        sheet->AddCharacterStyle(style);
    }
    {
        wxRichTextAttr attr = BaseAttributes(roman);
        attr.SetFontWeight(wxFONTWEIGHT_BOLD);
        attr.SetTextColour(*wxRED);
        // Size is not flagged, so the text keeps its own.
        attr.SetFlags(wxTEXT_ATTR_FONT_FACE | wxTEXT_ATTR_FONT_WEIGHT | wxTEXT_ATTR_TEXT_COLOUR);
        auto* style = new wxRichTextCharacterStyleDefinition(wxT("Red Bold"));
        style->SetStyle(attr);
        sheet->AddCharacterStyle(style);
    }
}

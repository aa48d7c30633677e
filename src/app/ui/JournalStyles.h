// The journal's style definitions.
#pragma once

class wxRichTextStyleSheet;

// Adds the six journal styles ("Normal", "Indented", "First Line Indented", "Bold", "Italic",
// "Red Bold") to `sheet`.
void FillJournalStyleSheet(wxRichTextStyleSheet* sheet);

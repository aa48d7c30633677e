// Opens the automatic-marking set-up dialog of a kind (CChartDialogs::AutoMarkKind) over
// `parent`, filled from the document; on OK writes the request and answers true.
#pragma once

class CAutoMarkData;
class CPtlDocument;
class wxWindow;

bool ShowAutoMarkDialog(wxWindow* parent, int kind, CPtlDocument* document, CAutoMarkData& request);

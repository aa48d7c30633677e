// Reference pages of the analysis modules: how each module finds its cycles and how each result
// column is defined. Every page is a complete HTML 4.01 document (ISO-8859-1, no files or
// images), marked as one entry of the message catalogue and shown as stored, in English, in the
// analysis dialog's HTML window.
#pragma once

#include <wx/string.h>
#include <wx/translation.h>

extern const wxString ECG_Algorithms;
extern const wxString PV_Algorithms;
extern const wxString BP_Algorithms;
extern const wxString CA_Algorithms;
extern const wxString AP_Algorithms;
extern const wxString ERG_Algorithms;
extern const wxString RESP_Algorithms;
extern const wxString MB_Algorithms;
extern const wxString MC_Algorithms;
extern const wxString DR_Algorithms;
extern const wxString SPIKE_Algorithms;

// Title of the window in which an analysis dialog shows its page, and the window's size.
inline constexpr char HELP_PAGE_WINDOW_TITLE[] = wxTRANSLATE("Html Dialog");
inline constexpr int HELP_PAGE_WINDOW_WIDTH = 800;
inline constexpr int HELP_PAGE_WINDOW_HEIGHT = 600;

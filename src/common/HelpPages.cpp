#include "common/HelpPages.h"

// Pages are being written; each is already a complete document.
#define PLOTRELLA_EMPTY_PAGE(title)                                                              \
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"         \
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n<title>" title \
    "</title>\n</head>\n<body>\n</body>\n</html>\n"

const wxString ECG_Algorithms = PLOTRELLA_EMPTY_PAGE("ECG Algorithms");
const wxString PV_Algorithms = PLOTRELLA_EMPTY_PAGE("PVLoop Algorithms");
const wxString BP_Algorithms = PLOTRELLA_EMPTY_PAGE("BP Algorithms");
const wxString CA_Algorithms = PLOTRELLA_EMPTY_PAGE("Calcium Transients Algorithms");
const wxString AP_Algorithms = PLOTRELLA_EMPTY_PAGE("Action Potential Algorithms");
const wxString ERG_Algorithms = PLOTRELLA_EMPTY_PAGE("ERG Algorithms");
const wxString RESP_Algorithms = PLOTRELLA_EMPTY_PAGE("Respiratory Algorithms");
const wxString MB_Algorithms = PLOTRELLA_EMPTY_PAGE("Metabolic BbyB Algorithms");
const wxString MC_Algorithms = PLOTRELLA_EMPTY_PAGE("Metabolic Mixing Chamber Algorithms");
const wxString DR_Algorithms = PLOTRELLA_EMPTY_PAGE("Dose Response Algorithms");
const wxString SPIKE_Algorithms = PLOTRELLA_EMPTY_PAGE("Spike Algorithms");

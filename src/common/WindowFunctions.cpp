/*
 * Holds the menu texts of three function catalogues and ties each to its id and count tables. In
 * each text the family's title stands before the semicolon and its items follow, each ended by a
 * comma.
 */
#include "common/WindowFunctions.h"

#include <wx/translation.h>

// Each text is one catalogue message; blanks inside belong to the items (" dV1/dt", " MinY").
const wxString A_fn_Categories[A_FN_FAMILY_COUNT] = {
    wxTRANSLATE("General;Value1,Value2,Time1,Time2,V2-V1,T2-T1,Max,Min,Mean,Max-Min,Mark,Unit,"
                "RMS,StdDev,Events-#Zero Crossings,"),
    wxTRANSLATE("Derivative; dV1/dt,dV2/dt,Max dV/dt,Min dV/dt,Mean dV/dt,"),
    wxTRANSLATE("Integral(Area);Area,Abs. Area,Int,Abs Int,"),
    wxTRANSLATE("NIBP;Systolic(V1),Mean(V2),Diastolic((3*V2-V1)/2),"),
};
const CFnCatalogue A_FN_CATALOGUE = {A_fn_Categories, A_fn_NumSubCategories, A_fn_MENU_ID_START,
                                     A_FN_FAMILY_COUNT};

// An item's place decides its menu id: Y2-Y1 is item 4 of the first family, so its id is 20787 + 4
// = 20791. Inserting an item shifts those after it and needs the count in the header raised.
const wxString XY_fn_Categories[XY_FN_FAMILY_COUNT] = {
    wxTRANSLATE("General;Y1,Y2,X1,X2,Y2-Y1,X2-X1,MaxY, MinY,MeanY, MaxY-MinY,MaxX,MinX,MeanX,"
                "MaxX-MinX,Length,"),
    wxTRANSLATE("Derivative; dy1/dx1,dy2/dx2,Max dy/dx,Min dy/dx,Mean dy/dx,"),
    wxTRANSLATE("Integral(Area);Area wrt Ymin,Area wrt zero,Area wrt Y1,Area Loop,"),
};
const CFnCatalogue XY_FN_CATALOGUE = {XY_fn_Categories, XY_fn_NumSubCategories,
                                      XY_fn_MENU_ID_START, XY_FN_FAMILY_COUNT};

// wxTRANSLATE only marks a text for extraction; the array keeps the untranslated wording.
const wxString FFT_fn_Categories[FFT_FN_FAMILY_COUNT] = {
    wxTRANSLATE("General;Power1,Power2,Freq1,Freq2,P2-P1,F2-F1,Max Power, Min Power,Mean Power,"
                " MaxP-MinP,Freq at Max Power,Freq at Min Power,Mean Freq.,Median Freq.,"),
    wxTRANSLATE("Integral(Area);Power between Cursors,"),
};
const CFnCatalogue FFT_FN_CATALOGUE = {FFT_fn_Categories, FFT_fn_NumSubCategories,
                                       FFT_fn_MENU_ID_START, FFT_FN_FAMILY_COUNT};

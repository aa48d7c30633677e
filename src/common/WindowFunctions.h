// Catalogues of the functions that the analysis window, the XY window (and the online XY panel)
// and the FFT window evaluate between the cursors and show as result columns.
//
// Same layout and rules as the computed-function catalogue (FunctionCatalogue.h): every family here
// has items; item j of family f has the menu id first id of f + j. Each family reserves many more
// ids than it uses. Decode a chosen id with DecodeCatalogueMenuId(A_FN_CATALOGUE, id) and so on:
// an id past the family's items still belongs to it and takes the last item's label.
#pragma once

#include "common/FunctionCatalogue.h"

// Analysis window.
inline constexpr int A_FN_FAMILY_COUNT = 4;
extern const wxString A_fn_Categories[A_FN_FAMILY_COUNT];
inline constexpr int A_fn_MENU_ID_START[A_FN_FAMILY_COUNT + 1] = {20083, 20184, 20284, 20384,
                                                                  20785};
inline constexpr int A_fn_NumSubCategories[A_FN_FAMILY_COUNT] = {14, 4, 3, 6};
extern const CFnCatalogue A_FN_CATALOGUE;

// XY window and online XY panel.
inline constexpr int XY_FN_FAMILY_COUNT = 3;
extern const wxString XY_fn_Categories[XY_FN_FAMILY_COUNT];
inline constexpr int XY_fn_MENU_ID_START[XY_FN_FAMILY_COUNT + 1] = {20787, 20888, 20988, 21489};
inline constexpr int XY_fn_NumSubCategories[XY_FN_FAMILY_COUNT] = {15, 5, 4};
extern const CFnCatalogue XY_FN_CATALOGUE;

// FFT window.
inline constexpr int FFT_FN_FAMILY_COUNT = 2;
extern const wxString FFT_fn_Categories[FFT_FN_FAMILY_COUNT];
inline constexpr int FFT_fn_MENU_ID_START[FFT_FN_FAMILY_COUNT + 1] = {21491, 21692, 22193};
inline constexpr int FFT_fn_NumSubCategories[FFT_FN_FAMILY_COUNT] = {14, 1};
extern const CFnCatalogue FFT_FN_CATALOGUE;

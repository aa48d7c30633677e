// A printout of one page showing one picture; the main frame lays the page out.
#pragma once

#include <wx/bitmap.h>
#include <wx/print.h>

class CPtlDocument;

class CTvxPrintout : public wxPrintout
{
public:
    CTvxPrintout(CPtlDocument* document, wxBitmap bitmap, wxString title);

    bool OnBeginDocument(int start_page, int end_page) override;
    bool HasPage(int page) override;
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* min_page, int* max_page, int* first_page, int* last_page) override;

    const wxBitmap& GetBitmap() const { return m_bitmap; }

private:
    CPtlDocument* m_document = nullptr;
    wxBitmap m_bitmap;
    int m_min_page = 1;
    int m_max_page = 1;
    int m_first_page = 1;
    int m_last_page = 1;
};

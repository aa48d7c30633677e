/*
 * Connects the wxWidgets print framework to the main frame, which supplies the page range and
 * draws the pages. GetPageInfo stores the frame's range in the members that HasPage then tests.
 */
#include "mainwindow/ui/CTvxPrintout.h"

#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/PlotrellaApp.h"

CTvxPrintout::CTvxPrintout(CPtlDocument* document, wxBitmap bitmap, wxString title)
    : wxPrintout(title), m_document(document), m_bitmap(bitmap)
{
}

bool CTvxPrintout::OnBeginDocument(int start_page, int end_page)
{
    // The base class starts the document on the printer here, so an override must keep this call.
    return wxPrintout::OnBeginDocument(start_page, end_page);
}

bool CTvxPrintout::HasPage(int page)
{
    // Both ends count: a range of 1 to 3 accepts page 3 and refuses page 4.
    return page >= m_min_page && page <= m_max_page;
}

void CTvxPrintout::GetPageInfo(int* min_page, int* max_page, int* first_page, int* last_page)
{
    // Without a main frame the one page keeps its defaults.
    if (m_frame)
        m_frame->GetPageInfo(&m_min_page, &m_max_page, &m_first_page, &m_last_page);
    *min_page = m_min_page;
    *max_page = m_max_page;
    *first_page = m_first_page;
    *last_page = m_last_page;
}

bool CTvxPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    // Returning false makes wxWidgets cancel the print job.
    if (!dc || !m_frame)
        return false;
    m_frame->PrintPage(dc, m_bitmap, page);
    return true;
}

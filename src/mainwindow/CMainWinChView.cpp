#include "mainwindow/CMainWinChView.h"

#include "common/CLocaleTextStream.h"
#include "model/SectionText.h"

void CMainWinChView::WriteFile(wxOutputStream& out) const
{
    wxCLocaleTextOutputStream text(out);
    text << "BEGIN_VIEW\n" << "  VIEW_NAME: " << m_name << "\n" << "  VIEW_DISPLAY_TIME: " << m_display_time << "\n"
         << "END_VIEW\n";
}

int CMainWinChView::ReadFile(wxInputStream& in)
{
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    wxString line;
    bool got = false;
    while ((got = sectiontext::ReadLine(text, line)) && sectiontext::Trim(line).empty()) {
    }
    if (!got)
        return 1;
    if (!line.Contains(wxT("BEGIN_VIEW"))) {
        // Not a view: the line belongs to whoever reads next.
        const std::string bytes = wxCLocaleTextInputStream::TextToBytes(line) + "\n";
        in.Ungetch(bytes.data(), bytes.size());
        return 1;
    }
    while (sectiontext::ReadLine(text, line)) {
        if (line.Contains(wxT("END_VIEW")))
            break;
        const wxString value = line.AfterFirst(wxT(':'));
        if (line.Contains(wxT("VIEW_NAME")))
            m_name = value.StartsWith(wxT(" ")) ? value.Mid(1) : value;
        else if (line.Contains(wxT("VIEW_DISPLAY_TIME")))
            m_display_time = sectiontext::ToDouble(value);
    }
    return 0;
}

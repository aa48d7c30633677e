// Message catalogues in memory for tests of translated texts: the binary form that gettext
// tools write, and a loader that hands it to the toolkit, so lookups run through the toolkit's
// real translation path. Install with
//     auto* t = new wxTranslations; t->SetLoader(new MemoryCatalogueLoader(BuildMessageCatalogue({...})));
//     t->SetLanguage("de"); wxTranslations::Set(t); t->AddCatalog("Plotrella");
// and end with wxTranslations::Set(nullptr).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/translation.h>

namespace testsupport {

inline std::string BuildMessageCatalogue(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::vector<std::pair<std::string, std::string>> all = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"}};
    all.insert(all.end(), pairs.begin(), pairs.end());
    const uint32_t n = static_cast<uint32_t>(all.size());
    const uint32_t originals = 28;
    const uint32_t translations = originals + 8 * n;
    uint32_t stringsAt = translations + 8 * n;
    std::string head, tables, strings;
    auto put = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    put(head, 0x950412de);
    put(head, 0);
    put(head, n);
    put(head, originals);
    put(head, translations);
    put(head, 0);
    put(head, stringsAt + 0);
    std::string origTable, transTable;
    for (const auto& [id, text] : all)
    {
        put(origTable, static_cast<uint32_t>(id.size()));
        put(origTable, stringsAt + static_cast<uint32_t>(strings.size()));
        strings += id;
        strings.push_back('\0');
    }
    for (const auto& [id, text] : all)
    {
        put(transTable, static_cast<uint32_t>(text.size()));
        put(transTable, stringsAt + static_cast<uint32_t>(strings.size()));
        strings += text;
        strings.push_back('\0');
    }
    return head + origTable + transTable + strings;
}

class MemoryCatalogueLoader : public wxTranslationsLoader
{
public:
    explicit MemoryCatalogueLoader(std::string data) : m_data(std::move(data)) {}
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
    {
        return wxMsgCatalog::CreateFromData(
            wxScopedCharBuffer::CreateNonOwned(m_data.data(), m_data.size()), domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString langs;
        langs.Add("de");
        return langs;
    }

private:
    std::string m_data;
};

} // namespace testsupport

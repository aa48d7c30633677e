/*
 * Writes three kinds of text section and reads them back: function lists, saved display times and
 * online calculation records. Each section opens and closes with a keyword, and its reader moves
 * forward through the stream to the opening one, using up whatever stands before it. For lists and
 * records the keywords depend on the kind, through helpers that writer and reader share, so both
 * must be given the same kind. A reader that does not find its opening keyword returns false and
 * leaves the caller's data as it was.
 */
#include "model/ViewsSections.h"

#include "common/CLocaleTextStream.h"
#include "model/CTvxOnlineCalcData.h"
#include "model/SectionText.h"

namespace {

// The keywords that frame one kind of list: `count` stands before the number of entries, `end` on
// the closing line.
struct FnListKeys
{
    const char* count;
    const char* end;
};

FnListKeys KeysOf(FnListKind kind)
{
    switch (kind) {
    case FnListKind::AnalysisWindow: return {"NUM_AWIN_FN_STRUCT", "AWIN_FN_STRUCT_END"};
    case FnListKind::XYWindow: return {"NUM_XYWIN_FN_STRUCT", "XYWIN_FN_STRUCT_END"};
    case FnListKind::FFTWindow: return {"NUM_FFTWIN_FN_STRUCT", "FFTWIN_FN_STRUCT_END"};
    // Leaves the switch so that the last return serves this kind and also a value outside the
    // enum.
    case FnListKind::OnlineXY: break;
    }
    return {"NUM_ONLINEXY_FN_STRUCT", "ONLINEXY_FN_STRUCT_END"};
}

// The name becomes part of each keyword of a record, so a changed name would keep the reader from
// finding records already written.
const char* OnlineName(OnlineCalcKind kind)
{
    switch (kind) {
    case OnlineCalcKind::PVLoop: return "PVLOOP";
    case OnlineCalcKind::BloodPressure: return "BP";
    case OnlineCalcKind::MetabolicCart: return "METABOLIC";
    case OnlineCalcKind::MixingChamber: return "MIXING_CHAMBER";
    case OnlineCalcKind::OSB: break;
    }
    return "OSB";
}

// Reads words until one holds `key`; false at the end of the stream.
bool SkipToWord(wxCLocaleTextInputStream& text, const wxString& key)
{
    for (;;) {
        const wxString word = text.ReadWord();
        if (word.empty())
            return false;
        // The stream now stands just behind the keyword, so the caller's next ReadWord takes the
        // value that follows it.
        if (sectiontext::IsKeyword(word, key))
            return true;
    }
}

} // namespace

void WriteFunctionList(wxOutputStream& out, FnListKind kind, const std::vector<FN_STRUCT>& list)
{
    const FnListKeys keys = KeysOf(kind);
    wxCLocaleTextOutputStream text(out);
    text << keys.count << " " << static_cast<int>(list.size()) << "\n";
    // The label is the one free text in the row, so it alone is escaped against the comma that
    // separates the fields.
    for (const FN_STRUCT& fn : list)
        text << fn.m_family << ", " << fn.m_function << ", " << fn.m_width << ", "
             << sectiontext::EscapeField(fn.m_label, wxT(",")) << ", \n";
    text << keys.end << " \n";
}

bool ReadFunctionList(wxInputStream& in, FnListKind kind, std::vector<FN_STRUCT>& list)
{
    const FnListKeys keys = KeysOf(kind);
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    if (!SkipToWord(text, wxString(keys.count)))
        return false;
    // The count only bounds the loop; the lines present decide.
    const long long count = sectiontext::ToInt(text.ReadWord());
    list.clear();
    wxString line;
    // A count of 0 or less gives an empty list. When the count matches the entries, the loop stops
    // before the closing line, which stays in the stream; the test for it matters when the count
    // is too high.
    for (long long i = 0; i < count && sectiontext::ReadLine(text, line); ++i) {
        if (sectiontext::IsKeyword(line, wxString(keys.end)))
            break;
        const std::vector<wxString> p = sectiontext::SplitFields(line, wxT(","));
        FN_STRUCT fn;
        // The writer puts a blank after each comma, hence the trimming. "3, 7, 50, Mean, " gives
        // family 3, function 7, width 50 and label "Mean", and the piece after the last comma is
        // ignored. Missing fields become 0 or an empty label, so a short line still adds an entry.
        fn.m_family = sectiontext::ToInt(sectiontext::TrimLeft(p[0]));
        fn.m_function = p.size() > 1 ? sectiontext::ToInt(sectiontext::TrimLeft(p[1])) : 0;
        fn.m_width = p.size() > 2 ? sectiontext::ToInt(sectiontext::TrimLeft(p[2])) : 0;
        fn.m_label = p.size() > 3 ? sectiontext::TrimLeft(p[3]) : wxString();
        list.push_back(fn);
    }
    return true;
}

void WriteDisplayTimes(wxOutputStream& out, const std::vector<double>& times)
{
    wxCLocaleTextOutputStream text(out);
    text << "DISPLAY_TIMES_SAVED_BEGIN \t";
    // All times go on the line of the opening keyword, because the reader takes them from that one
    // line.
    for (double t : times)
        text << t << "\t ";
    text << "\n" << "DISPLAY_TIMES_SAVED_END \n";
}

bool ReadDisplayTimes(wxInputStream& in, std::vector<double>& times)
{
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    wxString line;
    while (sectiontext::ReadLine(text, line)) {
        if (!sectiontext::IsKeyword(line, wxT("DISPLAY_TIMES_SAVED_BEGIN")))
            continue;
        const std::vector<wxString> p = sectiontext::Split(line, wxT(" \t\r\n"));
        times.clear();
        // Piece 0 is the keyword itself. A piece that is not a complete number is skipped, and the
        // times after it move up one place.
        for (size_t i = 1; i < p.size(); ++i)
            if (!p[i].empty() && sectiontext::IsCompleteNumber(p[i]))
                times.push_back(sectiontext::ToDouble(p[i]));
        // The closing line is left unread; a later reader passes over it on the way to its own
        // keyword.
        return true;
    }
    return false;
}

int OnlineCalcWidthCount(OnlineCalcKind kind)
{
    // Indexed by the enum's value without a check, so the order must follow OnlineCalcKind and a
    // new kind needs an entry here and in the limits table below.
    static const int counts[NUM_ONLINE_CALC_KINDS] = {20, 17, 13, 12, 10};
    return counts[static_cast<int>(kind)];
}

// The largest number of selected outputs stored for a kind; -1 means no limit, which is why writer
// and reader test for `limit >= 0` first.
int OnlineCalcValuesLimit(OnlineCalcKind kind)
{
    static const int limits[NUM_ONLINE_CALC_KINDS] = {-1, 17, 13, 12, 17};
    return limits[static_cast<int>(kind)];
}

void WriteOnlineCalcRecord(wxOutputStream& out, OnlineCalcKind kind, const CTvxOnlineCalcData& record)
{
    const wxString name(OnlineName(kind));
    wxCLocaleTextOutputStream text(out);
    text << "NUM_ONLINE_" << name << "_STRUCT " << record.m_calc_type << ", " << record.m_export_choice
         << ", " << record.m_group_size << "\n";
    // Each vector's line is written even when the vector is empty, so that reading it back clears
    // the vector instead of keeping old values.
    text << "NUM_ONLINE_" << name << "_CH_VCTR, ";
    for (int ch : record.m_channel_ids)
        text << ch << ", ";
    text << "\n" << "NUM_ONLINE_" << name << "_PARAM_VCTR, ";
    for (double p : record.m_calc_params)
        text << p << ", ";
    text << "\n" << "NUM_ONLINE_" << name << "_WIDTH_VCTR, ";
    for (int w : record.m_column_widths)
        text << w << ", ";
    text << "\n" << "NUM_ONLINE_" << name << "_VALUES_USED_VCTR, ";
    const int limit = OnlineCalcValuesLimit(kind);
    int written = 0;
    for (int v : record.m_selected_outputs) {
        if (limit >= 0 && written >= limit)
            break;
        text << v << ", ";
        ++written;
    }
    text << "\n" << "ONLINE_" << name << "_STRUCT_END \n";
}

// The vector lines are told apart by keyword and may come in any order. A vector whose line is
// missing keeps what `record` held before. If the closing keyword is missing, reading runs to the
// end of the stream and still returns true.
bool ReadOnlineCalcRecord(wxInputStream& in, OnlineCalcKind kind, CTvxOnlineCalcData& record)
{
    const wxString name(OnlineName(kind));
    const wxString prefix = wxT("NUM_ONLINE_") + name;
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    if (!SkipToWord(text, prefix + wxT("_STRUCT")))
        return false;
    record.m_calc_type = sectiontext::ToInt(text.ReadWord());
    record.m_export_choice = sectiontext::ToInt(text.ReadWord());
    record.m_group_size = sectiontext::ToInt(text.ReadWord());

    const wxString end = wxT("ONLINE_") + name + wxT("_STRUCT_END");
    const int limit = OnlineCalcValuesLimit(kind);
    wxString line;
    while (sectiontext::ReadLine(text, line)) {
        if (sectiontext::IsKeyword(line, end))
            break;
        // The first piece is the line's keyword and is removed, which leaves the values.
        std::vector<wxString> p = sectiontext::Split(line, wxT(", "));
        if (!p.empty())
            p.erase(p.begin());
        int value = 0;
        if (sectiontext::IsKeyword(line, prefix + wxT("_CH_VCTR"))) {
            record.m_channel_ids.clear();
            for (const wxString& piece : p)
                if (sectiontext::ParseWholeInt(piece, value))
                    record.m_channel_ids.push_back(value);
        } else if (sectiontext::IsKeyword(line, prefix + wxT("_PARAM_VCTR"))) {
            record.m_calc_params.clear();
            for (const wxString& piece : p)
                if (!piece.empty() && sectiontext::IsStoredNumber(piece))
                    record.m_calc_params.push_back(sectiontext::ToDouble(piece));
        } else if (sectiontext::IsKeyword(line, prefix + wxT("_WIDTH_VCTR"))) {
            // The widths end up at exactly the kind's column count: surplus ones are dropped and
            // missing ones filled with 50. A kind with 13 columns and 10 stored widths gets three
            // of 50.
            const size_t count = static_cast<size_t>(OnlineCalcWidthCount(kind));
            record.m_column_widths.clear();
            for (const wxString& piece : p)
                if (record.m_column_widths.size() < count && sectiontext::ParseWholeInt(piece, value))
                    record.m_column_widths.push_back(value);
            record.m_column_widths.resize(count, 50);
        } else if (sectiontext::IsKeyword(line, prefix + wxT("_VALUES_USED_VCTR"))) {
            record.m_selected_outputs.clear();
            for (const wxString& piece : p) {
                // Counts the values accepted so far, so pieces that are not whole numbers do not
                // use up the limit.
                if (limit >= 0 && static_cast<int>(record.m_selected_outputs.size()) >= limit)
                    break;
                if (sectiontext::ParseWholeInt(piece, value))
                    record.m_selected_outputs.push_back(value);
            }
        }
    }
    return true;
}

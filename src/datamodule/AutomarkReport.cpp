/*
 * Cells gather as plain ASCII in m_row, and Flush moves them to the caller's string at a line end,
 * before a label or on destruction. The separator and precision are read once, at construction.
 * The text is held by reference, so it must outlive the report.
 */
#include "datamodule/AutomarkReport.h"

#include "common/ChoiceLists.h"
#include "common/NumberText.h"
#include "model/CDisplaySettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

CAutomarkReport::CAutomarkReport(wxString& text, const CDisplaySettings& settings, uint32_t columns)
    : m_text(text), m_columns(columns)
{
    int separator = settings.m_data_separator;
    // An index outside the separator table falls back to its first entry.
    if (separator < 0 || separator >= DATA_SEPARATOR_COUNT)
        separator = 0;
    m_separator = Data_Separator_String[separator];
    m_row_separator = m_separator.ToStdString();
    m_precision = std::clamp(settings.m_data_precision, 0, CDisplaySettings::MAX_DATA_PRECISION);
}

CAutomarkReport::~CAutomarkReport()
{
    Flush();
}

void CAutomarkReport::Flush()
{
    if (m_row.empty())
        return;
    m_text += wxString::FromAscii(m_row.data(), m_row.size());
    m_row.clear();
}

void CAutomarkReport::Label(const wxString& label)
{
    // Pending cells go out first, because the label is written straight to m_text and would
    // otherwise overtake them.
    Flush();
    m_text << label << m_separator;
}

void CAutomarkReport::EndLine()
{
    m_row += '\n';
    Flush();
}

void CAutomarkReport::Number(int number)
{
    // Sixteen characters hold any 32-bit int: ten digits and a sign at most.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_row.append(digits, end);
    m_row += m_row_separator;
}

void CAutomarkReport::Value(double value)
{
    // The report goes into the journal: numbers in the C locale, and a value that is not finite
    // cannot be measured.
    if (!std::isfinite(value)) {
        Missing();
        return;
    }
    numtext::AppendFixed(m_row, value, m_precision);
    m_row += ' ';
    m_row += m_row_separator;
}

void CAutomarkReport::Missing()
{
    m_row += '-';
    m_row += m_row_separator;
}

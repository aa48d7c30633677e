#include "dsp/CAutoMarkCalculation.h"

#include <algorithm>

#include <wx/intl.h>

#include "common/Progress.h"

int CAutoMarkCalculation::FindMaxVctrIndices(const std::deque<float>& data, const std::deque<float>& detect,
                                             std::vector<int>& indexes, int count, float upper, float lower,
                                             int start, int end, int min_distance, CProgress* progress)
{
    indexes.clear();
    if (upper < lower)
        std::swap(upper, lower);
    if (start < 0)
        start = 0;
    if (count < 0)
        count = 0;
    const long available = static_cast<long>(std::min(data.size(), detect.size()));
    long last = end;
    if (end < 0 || end > count)
        last = static_cast<long>(start) + count;
    last = std::min(last, available);

    bool have_previous = false;
    long previous = 0;
    long i = start;
    while (i < last) {
        if (detect[i] < upper) {
            ++i;
            continue;
        }
        long peak = i;
        float peak_value = data[i];
        while (i < last && detect[i] >= lower) {
            if (data[i] > peak_value) {
                peak_value = data[i];
                peak = i;
            }
            ++i;
        }
        if (peak > start && peak < last && (!have_previous || peak > previous + min_distance)) {
            indexes.push_back(static_cast<int>(peak));
            previous = peak;
            have_previous = true;
            if (progress) {
                progress->SetLabelText(wxString::Format(_("Found cycle# %d"), static_cast<int>(indexes.size())));
                progress->Yield();
            }
        }
    }
    return 0;
}

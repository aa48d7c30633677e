/*
 * Turns a temperature into a table index, bounding it while still a double so the int cast cannot
 * overflow.
 */
#include "common/SharedConstants.h"

#include <cmath>

double WaterVapourPressure(double celsius)
{
    if (!(celsius >= HUMIDITY_TABLE_FIRST_DEGREE))
        return 0.0;
    const double offset = std::floor(celsius - HUMIDITY_TABLE_FIRST_DEGREE);
    if (offset >= HUMIDITY_TABLE_SIZE - 1)
        return humidity_table[HUMIDITY_TABLE_SIZE - 1];
    return humidity_table[static_cast<int>(offset)];
}

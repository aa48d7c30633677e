/*
 * Builds one shared set of always-cancelling dialogs on first call and returns it.
 */
#include "graphs/CChartDialogs.h"

CChartDialogs& GetNullChartDialogs()
{
    static CNullChartDialogs dialogs;
    return dialogs;
}

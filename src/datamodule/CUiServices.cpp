#include "datamodule/CUiServices.h"

CUiServices& GetNullUiServices()
{
    static CNullUiServices services;
    return services;
}

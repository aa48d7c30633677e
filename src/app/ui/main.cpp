// Entry point of the program: the toolkit creates the application object and runs it.
#include "app/ui/PlotrellaApp.h"

wxIMPLEMENT_APP(PlotrellaApp);

// Entry point of the program: the toolkit creates the application object and runs it.
#include "mainwindow/ui/PlotrellaApp.h"

wxIMPLEMENT_APP(PlotrellaApp);

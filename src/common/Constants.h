// All shared constant tables of the program in one include.
#pragma once

#include "common/ChoiceLists.h"
#include "common/FileNames.h"
#include "common/FunctionCatalogue.h"
#include "common/HelpPages.h"
#include "common/ResultLabels.h"
#include "common/SharedConstants.h"
#include "common/WindowFunctions.h"

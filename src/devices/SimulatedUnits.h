// The simulated units the program records from when the user works without a unit: for a model
// code, the behaviour of a unit on a simulated bus that answers the model's driver as the real
// unit does. The first-generation units play a slow sine wave on every input, each input a
// quarter period after the one before; the other families stream their resting value.
#pragma once

#include "acquisition/SimUsb.h"

#include <memory>

// The behaviour of a simulated unit of model `model_code`, or null when the model has none (the
// playback file, the telemetry receiver, the models that are never on the USB, codes without a
// driver).
std::unique_ptr<SimBehaviour> MakeSimulatedUnit(int model_code);

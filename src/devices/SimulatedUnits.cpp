/*
 * Picks the behaviour that stands in for a unit on the simulated bus and hands it to the caller as
 * sole owner. First-generation models go through a helper that loads sine words for eight inputs;
 * the others are returned as constructed. Codes without a case of their own are looked up in the
 * gen2 model table.
 */
#include "devices/SimulatedUnits.h"

#include "acquisition/DeviceModelTable.h"
#include "devices/Gen2Tables.h"
#include "devices/SimGen2Behaviour.h"
#include "devices/SimOrioleBehaviour.h"
#include "devices/SimPeripheralBehaviours.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Scans per period of the sine wave, and its amplitude in raw steps around mid-scale.
constexpr int kSinePeriod = 1000;
constexpr double kSineAmplitude = 8192.0;
constexpr int kFirstGenInputs = 8;

std::unique_ptr<SimBehaviour> FirstGenWithSine(SimGen1Behaviour::Family family)
{
    auto behaviour = std::make_unique<SimGen1Behaviour>(family);
    for (int input = 0; input < kFirstGenInputs; ++input) {
        std::vector<std::uint16_t> words(kSinePeriod);
        for (int k = 0; k < kSinePeriod; ++k) {
            // Each input leads the one before by 250 of 1000 steps: at k = 0 input 1 gives 32768 +
            // 8192 = 40960, and input 4 is in phase with input 0 again. The words stay within
            // 24576 to 40960, so they fit 16 bits.
            const double phase = 2.0 * std::numbers::pi * (k + input * kSinePeriod / 4) / kSinePeriod;
            words[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(std::lround(32768.0 + kSineAmplitude * std::sin(phase)));
        }
        behaviour->SetInputWords(input, std::move(words));
    }
    return behaviour;
}

} // namespace

std::unique_ptr<SimBehaviour> MakeSimulatedUnit(int model_code)
{
    // Checked before the switch, so a code listed below still gives null without a product id or a
    // driver factory.
    if (GetUsbProductId(model_code) == 0 || !GetDeviceFactory(model_code))
        return nullptr;
    switch (model_code) {
    case 3:
    case 5:
        return FirstGenWithSine(SimGen1Behaviour::Family::Heron);
    case 4:
        return FirstGenWithSine(SimGen1Behaviour::Family::Wren);
    case 6:
        return std::make_unique<SimSensorBehaviour>(SimSensorBehaviour::Family::Dove);
    case 10:
    case 11:
        return std::make_unique<SimSensorBehaviour>(SimSensorBehaviour::Family::Plover);
    case 27:
        return std::make_unique<SimSensorBehaviour>(SimSensorBehaviour::Family::Jay);
    case 7:
    case 8:
    case 9:
    case 202:
    case 203:
    case 204:
        return std::make_unique<SimOrioleBehaviour>();
    default:
        break;
    }
    if (const gen2::ModelInfo* model = gen2::FindModel(model_code))
        return std::make_unique<SimGen2Behaviour>(model->family);
    return nullptr;
}

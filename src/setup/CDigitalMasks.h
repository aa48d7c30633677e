// The 16 digital inputs of a digital-input channel as three-state boxes: taken unchanged (the
// select mask), inverted then taken (the complement mask), or ignored. The stored masks are read
// as the digital-input evaluator reads them (ToWord), and only inputs 0 to 15 are kept.
#pragma once

#include <array>
#include <cstdint>

class CDigitalMasks
{
public:
    static constexpr int INPUTS = 16;
    enum class EState { Ignored, Selected, Complemented };

    CDigitalMasks() { m_inputs.fill(EState::Ignored); }
    // An input in both masks is taken unchanged.
    static CDigitalMasks FromParameters(double select, double complement);

    EState Input(int i) const { return m_inputs[static_cast<size_t>(i)]; }
    void SetInput(int i, EState state) { m_inputs[static_cast<size_t>(i)] = state; }

    std::uint32_t SelectMask() const { return MaskOf(EState::Selected); }
    std::uint32_t ComplementMask() const { return MaskOf(EState::Complemented); }

private:
    std::uint32_t MaskOf(EState state) const;

    std::array<EState, INPUTS> m_inputs {};
};

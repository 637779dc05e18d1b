#pragma once

#include "AudioThreadRequests.h"
#include "ChainSettings.h"
#include "ParameterIds.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace mv
{
// Which parameter fills which field of the chain's settings, in the order the
// chain reads them.
inline constexpr std::pair<const char*, float ChainSettings::*> chainSettingFields[] = {
    { ids::inputGain, &ChainSettings::inputGain },
    { ids::mix, &ChainSettings::mix },
    { ids::outputGain, &ChainSettings::outputGain },
    { ids::focusStrength, &ChainSettings::focusStrength },
    { ids::focusRecovery, &ChainSettings::focusRecovery },
    { ids::colorAir, &ChainSettings::colorAir },
    { ids::colorWarmth, &ChainSettings::colorWarmth },
    { ids::preDelay, &ChainSettings::preDelay },
    { ids::decay, &ChainSettings::decay },
    { ids::roomSize, &ChainSettings::roomSize },
    { ids::width, &ChainSettings::width },
    { ids::diffusion, &ChainSettings::diffusion },
    { ids::modRate, &ChainSettings::modRate },
    { ids::modDepth, &ChainSettings::modDepth },
    { ids::dampingHiFreq, &ChainSettings::dampingHiFreq },
    { ids::dampingLoFreq, &ChainSettings::dampingLoFreq },
    { ids::dampingHiMult, &ChainSettings::dampingHiMult },
    { ids::dampingLoMult, &ChainSettings::dampingLoMult },
    { ids::earlySend, &ChainSettings::earlySend },
    { ids::earlyLvl, &ChainSettings::earlyLvl },
    { ids::lateLvl, &ChainSettings::lateLvl },
};

inline constexpr int numChainSettingFields = (int) std::size (chainSettingFields);

namespace detail
{
template <typename Read, std::size_t... field>
void fillChainSettings (ChainSettings& settings, Read& read, std::index_sequence<field...>) noexcept
{
    ((settings.*(chainSettingFields[field].second) = read (field)), ...);
}
} // namespace detail

// Every field from read (i), the value of the i-th parameter above: one store per
// field, as cheap as naming each (the chain reads them every block, idle or not).
template <typename Read>
void fillChainSettings (ChainSettings& settings, Read&& read) noexcept
{
    detail::fillChainSettings (settings, read, std::make_index_sequence<std::size (chainSettingFields)>());
}

// The cut-off parameters and the request slot each fills.
inline constexpr std::pair<const char*, AudioThreadRequests::Cut> cutoffParameters[] = {
    { ids::inHiCut, AudioThreadRequests::inputHiCut },
    { ids::inLoCut, AudioThreadRequests::inputLoCut },
    { ids::eqHiCut, AudioThreadRequests::wetHiCut },
    { ids::eqLoCut, AudioThreadRequests::wetLoCut },
};
} // namespace mv

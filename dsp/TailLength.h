#pragma once

namespace mv
{
// Seconds after which the wet output of an impulse has fallen at least 90 dB below
// its peak, for the given parameter values (preDelay in ms, decay in s, roomSize
// and diffusion in %).
double tailLengthSeconds (float preDelayMs, float decaySeconds, float roomSizePercent, float diffusionPercent) noexcept;
} // namespace mv

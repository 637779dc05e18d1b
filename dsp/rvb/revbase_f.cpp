/*
 * Keeps the sample rate, size factor, pre-delay and gains for derived classes and turns them into
 * delay line sizes and mix gains. A new sample rate or size factor runs setFsFactors, then mute if
 * muteOnChange is set. Wet gain and width meet in update_wet, which every setter of either must
 * call to keep wet1 and wet2 current.
 */
#include "revbase_f.h"

#include "primes.h"

#include <cmath>
#include <cstdio>

namespace
{
float linearToDecibels (float gain)
{
    // Zero, negative or NaN gain has no usable logarithm and reads as -200 dB.
    return gain > 0.0f ? 20.0f * std::log10 (gain) : -200.0f;
}
} // namespace

// Virtual calls made here run this class's own versions, since no derived part exists yet.
rvb::revbase_f::revbase_f()
{
    setwetr (1.0f);
    setdryr (1.0f);
    setwidth (1.0f);
    primeMode = true;
    muteOnChange = false;
    sampleRate = 48000.0f;
    rsFactor = 1.0f;
    setPreDelay (0.0f);
    setReverbType (0);
}

rvb::revbase_f::~revbase_f() = default;

void rvb::revbase_f::setSampleRate (float fs)
{
    // The negated comparison refuses NaN as well as zero and negative rates.
    if (! (fs > 0.0f))
        return;
    sampleRate = fs;
    setFsFactors();
    if (muteOnChange)
        mute();
}

float rvb::revbase_f::getSampleRate() { return sampleRate; }
float rvb::revbase_f::getTotalSampleRate() { return sampleRate; }

void rvb::revbase_f::setRSFactor (float factor)
{
    if (! (factor > 0.0f))
        return;
    rsFactor = factor;
    setFsFactors();
    if (muteOnChange)
        mute();
}

float rvb::revbase_f::getRSFactor() { return rsFactor; }
float rvb::revbase_f::getTotalFactorFs() { return getSampleRate() * getRSFactor(); }

void rvb::revbase_f::setFsFactors()
{
    // Converts the kept milliseconds again at the current rate: 10 ms is 480 samples at 48000 Hz,
    // 960 at 96000 Hz.
    setPreDelay (getPreDelay());
}

void rvb::revbase_f::setReverbType (unsigned type) { reverbType = type; }
unsigned rvb::revbase_f::getReverbType() { return reverbType; }

void rvb::revbase_f::setInitialDelay (long samples)
{
    initialDelay = samples;
    // Replaces the milliseconds setPreDelay was given with what whole samples yield: 1.01 ms at
    // 48000 Hz becomes 48 samples and reads back as 1 ms.
    preDelay = (float) samples * 1000.0f / sampleRate;
    if (samples > 0)
    {
        wetDelayL.setsize (samples);
        wetDelayR.setsize (samples);
    }
    else if (samples == 0)
    {
        wetDelayL.release();
        wetDelayR.release();
    }
    else
    {
        // A negative count sizes the dry lines instead, by its magnitude.
        dryDelayL.setsize (-samples);
        dryDelayR.setsize (-samples);
    }
}

long rvb::revbase_f::getInitialDelay() { return initialDelay; }

void rvb::revbase_f::setPreDelay (float milliseconds)
{
    preDelay = milliseconds;
    const long samples = (long) std::trunc ((double) (milliseconds * sampleRate) / 1000.0);
    setInitialDelay (samples);
}

float rvb::revbase_f::getPreDelay() { return preDelay; }
long rvb::revbase_f::getLatency() { return 0; }

void rvb::revbase_f::mute()
{
    dryDelayL.mute();
    dryDelayR.mute();
    wetDelayL.mute();
    wetDelayR.mute();
}

void rvb::revbase_f::setwet (float dB)
{
    wet = dB;
    wetR = (float) std::pow (10.0, (double) dB / 20.0);
    update_wet();
}

float rvb::revbase_f::getwet() { return wet; }

void rvb::revbase_f::setwetr (float gain)
{
    wetR = gain;
    wet = linearToDecibels (gain);
    update_wet();
}

float rvb::revbase_f::getwetr() { return wetR; }

void rvb::revbase_f::setdry (float dB)
{
    dry = dB;
    dryR = (float) std::pow (10.0, (double) dB / 20.0);
}

float rvb::revbase_f::getdry() { return dry; }

void rvb::revbase_f::setdryr (float gain)
{
    dryR = gain;
    dry = linearToDecibels (gain);
}

float rvb::revbase_f::getdryr() { return dryR; }

void rvb::revbase_f::setwidth (float value)
{
    width = value;
    update_wet();
}

float rvb::revbase_f::getwidth() { return width; }
void rvb::revbase_f::setPrimeMode (bool mode) { primeMode = mode; }
bool rvb::revbase_f::getPrimeMode() { return primeMode; }
void rvb::revbase_f::setMuteOnChange (bool mode) { muteOnChange = mode; }
bool rvb::revbase_f::getMuteOnChange() { return muteOnChange; }

void rvb::revbase_f::printconfig()
{
    std::fprintf (stderr, "*** revbase config ***\n");
    std::fprintf (stderr, "Fs = %f[Hz]\n", (double) sampleRate);
    std::fprintf (stderr, "Wet %f Dry %f Width %f\n", (double) wetR, (double) dryR, (double) width);
}

void rvb::revbase_f::update_wet()
{
    // The two gains add up to wetR whatever the width: width 1 gives wetR and 0, width 0 gives
    // half of wetR each.
    wet1 = wetR * (width * 0.5f + 0.5f);
    wet2 = wetR * ((1.0f - width) * 0.5f);
}

float rvb::revbase_f::limFs2 (float frequency)
{
    // NaN fails the comparison and becomes 0 too.
    const float x = frequency > 0.0f ? frequency : 0.0f;
    const float half = getTotalSampleRate() * 0.5f;
    return x > half ? half : x;
}

long rvb::revbase_f::f_ (long length, float factor) { return f_ ((float) length, factor); }

long rvb::revbase_f::f_ (float length, float factor)
{
    const long r = (long) std::trunc (length * factor);
    // Never below 1, even for a zero or negative product.
    return r >= 2 ? r : 1;
}

long rvb::revbase_f::p_ (long length, float factor) { return p_ ((float) length, factor); }

long rvb::revbase_f::p_ (float length, float factor)
{
    const long n = f_ (length, factor);
    // Prime mode only lengthens: 100 times 1.5 gives 150, then 151.
    return primeMode ? roundUpToPrime (n) : n;
}

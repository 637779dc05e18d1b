#pragma once

#include "delay_f.h"
#include "denormals.h"

namespace rvb
{
// Common base of the tank and the early reflections: sample rate and size factor,
// pre-delay lines, wet/dry/width gains, length scaling. Every internal call goes
// through the virtual table so a derived setFsFactors or mute takes effect inside
// setSampleRate and setRSFactor. The blocks run with flush-to-zero and
// denormals-are-zero set by their caller (ScopedFlushToZero) and clear themselves
// when a non-finite value gets in.
class revbase_f
{
public:
    revbase_f();
    virtual ~revbase_f();
    revbase_f (const revbase_f&) = delete;
    revbase_f& operator= (const revbase_f&) = delete;

    virtual void setSampleRate (float fs);
    virtual float getSampleRate();
    virtual float getTotalSampleRate();
    virtual void setRSFactor (float factor);
    virtual float getRSFactor();
    virtual float getTotalFactorFs();
    virtual void setFsFactors();
    virtual void setReverbType (unsigned type);
    virtual unsigned getReverbType();
    virtual void setInitialDelay (long samples);
    virtual long getInitialDelay();
    virtual void setPreDelay (float milliseconds);
    virtual float getPreDelay();
    virtual long getLatency();
    virtual void mute();
    virtual void processreplace (float* inL, float* inR, float* outL, float* outR, long n) = 0;
    virtual void setwet (float dB);
    virtual float getwet();
    virtual void setwetr (float gain);
    virtual float getwetr();
    virtual void setdry (float dB);
    virtual float getdry();
    virtual void setdryr (float gain);
    virtual float getdryr();
    virtual void setwidth (float value);
    virtual float getwidth();
    virtual void setPrimeMode (bool mode);
    virtual bool getPrimeMode();
    virtual void setMuteOnChange (bool mode);
    virtual bool getMuteOnChange();
    virtual void printconfig();
    virtual void update_wet();
    virtual float limFs2 (float frequency);
    virtual long f_ (long length, float factor);
    virtual long f_ (float length, float factor);
    virtual long p_ (long length, float factor);
    virtual long p_ (float length, float factor);

    float getwet1() const noexcept { return wet1; }
    float getwet2() const noexcept { return wet2; }
    const delay_f& getWetDelayL() const noexcept { return wetDelayL; }

protected:
    long initialDelay = 0;
    delay_f dryDelayL, dryDelayR;
    delay_f wetDelayL, wetDelayR;
    float sampleRate = 48000.0f;
    float rsFactor = 1.0f;
    float preDelay = 0.0f;
    float wet = 0.0f;
    float wetR = 1.0f;
    float wet1 = 1.0f;
    float wet2 = 0.0f;
    float dry = 0.0f;
    float dryR = 1.0f;
    float width = 1.0f;
    bool primeMode = true;
    bool muteOnChange = false;
    unsigned reverbType = 0;
};
} // namespace rvb

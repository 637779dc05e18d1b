#pragma once

// The panel's values as the chain reads them once per block, each in its
// parameter's own unit (dB, %, ms, s, Hz, 0..1). The cut-offs are not here: they
// reach the chain as requests (AudioThreadRequests), set when they change.
struct ChainSettings
{
    float inputGain = 0.0f;    // dB
    float mix = 100.0f;        // %
    float outputGain = 0.0f;   // dB
    float focusStrength = 0.0f;
    float focusRecovery = 0.0f;
    float colorAir = 0.0f;
    float colorWarmth = 0.0f;

    // The plate engine's values, converted into its record at the hand-off.
    float preDelay = 15.0f;    // ms
    float decay = 2.5f;        // s
    float roomSize = 50.0f;    // %
    float width = 100.0f;      // %
    float diffusion = 90.0f;   // %
    float modRate = 0.5f;      // Hz
    float modDepth = 100.0f;   // %
    float dampingHiFreq = 12000.0f;
    float dampingLoFreq = 120.0f;
    float dampingHiMult = 0.5f;
    float dampingLoMult = 0.5f;
    float earlySend = 0.3f;
    float earlyLvl = 1.0f;
    float lateLvl = 1.0f;

    // False when the values were read while a state restore was writing them:
    // the chain then keeps the settings it has, so no block hears half a restore.
    bool whole = true;
};

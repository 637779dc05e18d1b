/*
 * Resizes through the base class, handing it a step fed with silence.
 */
#include "allpass_f.h"

void rvb::allpass_f::setsize (long n)
{
    resizeKeepingContent (n, "allpass::setsize", [this] { return process (0.0f); });
}

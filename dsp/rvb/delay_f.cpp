/*
 * Resizes through the base class, with process fed silence as the step.
 */
#include "delay_f.h"

void rvb::delay_f::setsize (long n)
{
    resizeKeepingContent (n, "delay::setsize", [this] { return process (0.0f); });
}

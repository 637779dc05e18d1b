/*
 * Asks the CPU at run time, or answers false without that build.
 */
#include "VectorPath.h"

namespace mv::vector_path
{
bool avx2Available() noexcept
{
#if MORVANE_HAS_AVX2_PATH
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}
} // namespace mv::vector_path

#pragma once

// The chain is built twice on x86-64: for plain x86-64 (SSE2) and for CPUs with
// AVX2, whose three-operand and eight-lane instructions do the same arithmetic in
// about a quarter fewer instructions. Both give the same samples: the AVX2 build
// contracts nothing into fused multiply-adds and reorders no sums. The wider one
// is chosen at run time where the CPU (and the system) supports it.
namespace mv::vector_path
{
// Whether the AVX2 build is in this binary and this CPU can run it.
bool avx2Available() noexcept;
} // namespace mv::vector_path

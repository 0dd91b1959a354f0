/*
 * Decides whether AVX2 code can run, asking cpuid about the processor and xgetbv about the OS; a
 * failed check answers false.
 */
#include "simd/cpu_features.h"

#include <cpuid.h>

#include <cstdint>

namespace {
uint64_t ReadExtendedControlRegister0() {
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t(high) << 32) | low;
}
}  // namespace

bool CpuRunsAvx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool osSavesState = (ecx & bit_OSXSAVE) != 0;
    const bool hasAvx = (ecx & bit_AVX) != 0;
    // Without OSXSAVE, xgetbv raises an invalid-opcode fault, so this return must precede the
    // register read.
    if (!osSavesState || !hasAvx) return false;
    // Bits 1 and 2: the OS saves the xmm and the upper ymm halves.
    if ((ReadExtendedControlRegister0() & 0x6) != 0x6) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & bit_AVX2) != 0;
}

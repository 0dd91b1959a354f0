// What the CPU reports through cpuid and the OS through xgetbv.
#pragma once

// AVX2 instructions present and the ymm state saved by the OS on switches.
bool CpuRunsAvx2();

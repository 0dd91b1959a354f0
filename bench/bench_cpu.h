// The CPU the benchmarks run on, as every table names it.
#pragma once

#include <string>

// The processor's brand string and maker, as the CPU reports them; "unknown" when it does not.
std::string BenchCpuModel();

/*
 * Joins the brand string, 16 bytes from each of three extended CPUID leaves, with the vendor name
 * from leaf 0.
 */
#include "bench/bench_cpu.h"

#include <cpuid.h>

#include <cstring>

std::string BenchCpuModel() {
    unsigned words[12] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf)
        if (!__get_cpuid(0x80000002 + leaf, &words[4 * leaf], &words[4 * leaf + 1], &words[4 * leaf + 2],
                         &words[4 * leaf + 3]))
            return "unknown";
    char text[49] = {};
    std::memcpy(text, words, 48);
    std::string model = text;
    model.erase(0, model.find_first_not_of(' '));
    unsigned eax, vendor[3];
    // The vendor's letters run EBX, EDX, ECX, so ECX goes into the last word.
    __get_cpuid(0, &eax, &vendor[0], &vendor[2], &vendor[1]);
    char vendorText[13] = {};
    std::memcpy(vendorText, vendor, 12);
    return model + " (" + vendorText + ")";
}

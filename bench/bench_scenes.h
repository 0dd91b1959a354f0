// The per-frame work of both filters on full frames, for the two benchmark
// programs: one scene (frame, snapshot, masks) at a time and the list of
// kernels measured on it, memcpy of the same frame first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/filter_table.h"

struct SceneSize {
    int32_t width, height, stride;
};

// 1280x720, 1920x1080, 3840x2160, each with stride = width and width + 64.
std::vector<SceneSize> BenchSceneSizes();

// Mask weights (Y; Cb and Cr 0) at pixel x, y of a mask of the scene's size.
PixelYc SmoothWeight(int32_t x, int32_t y, const SceneSize& size);      // greys, never pure black or white
PixelYc BlackWhiteWeight(int32_t x, int32_t y, const SceneSize& size);  // a white ellipse, a thin grey rim
PixelYc RunsWeight(int32_t x, int32_t y, const SceneSize& size);        // 90 % black and white runs
// A rectangle with a grey edge: white over most of the frame, or a small white one on black.
PixelYc WhiteRectangleWeight(int32_t x, int32_t y, const SceneSize& size);
PixelYc BlackRectangleWeight(int32_t x, int32_t y, const SceneSize& size);

struct BenchKernel {
    std::string name;
    void (*runOneFrame)();  // on the current scene
};

extern const char* const kMemcpyKernel;
// memcpy first, then snapshot, restores, blends, previews.
const std::vector<BenchKernel>& BenchKernels();

// Which kernels the fast entries run, and which the plug-ins would choose.
void PrintKernelLevels();

// Makes size the current scene, freeing the previous one.
void UseScene(const SceneSize& size);
// Frees the current scene; before exit, while the platform's memory is still there to give back to.
void ReleaseScene();

struct BenchResult {
    std::string kernel;
    SceneSize size;
    double medianNanoseconds;         // per frame
    double pairedMemcpyNanoseconds;   // memcpy of the frame, timed between the kernel's frames
};

// The table on standard output and the CSV file. Each ratio is the kernel's
// median over the median of the memcpy runs timed alternately with it, so that
// a neighbour's load on the memory moves both alike.
bool WriteBenchReport(const std::vector<BenchResult>& results, const std::string& csvPath);

// One frame through the pair as the editor would run it: start filter, one of
// the host's filters, apply filter, each set through the host's controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testhost/bmp_image.h"
#include "testhost/builtin_filters.h"
#include "testhost/message_box_answer.h"

struct PluginPaths {
    std::string start;  // Velmora.auf
    std::string apply;  // VelmoraExe.auf
};

// The first folder that holds both libraries; false with the folders tried.
bool FindPlugins(const std::vector<std::string>& folders, PluginPaths* paths, std::string* error);

struct PairSettings {
    BuiltinKind filter = BuiltinKind::Invert;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool keepInside = true;  // check box 0
    bool preview = false;    // check box 1
    std::string maskPath;    // non-empty: mask mode with this file in slot maskSlot
    int32_t maskSlot = 0;
    int32_t strideExtra = 0;
    // Off for callers that handle the plug-ins' message boxes themselves.
    bool answerMessageBoxes = true;
};

struct PairResult {
    RgbImage picture;
    bool maskInUse = false;  // the start filter built a mask from the slot's file
    std::vector<AnsweredMessageBox> messageBoxes;  // what the plug-ins showed, in order
};

bool RunPairOnce(const PluginPaths& plugins, const PairSettings& settings, const RgbImage& input, PairResult* result,
                 std::string* error);

// The host's filter alone over the whole picture, without the pair.
RgbImage FilterAlone(BuiltinKind filter, const RgbImage& input);

// A regular file: not a folder, a FIFO or a device.
bool FileExists(const std::string& path);
bool IsFolder(const std::string& path);
// The file name part of a path, after the last slash or backslash.
std::string FileNameOf(const std::string& path);
// The path made absolute against the current folder, as a picked file's path would be.
std::string AbsolutePath(const std::string& path);

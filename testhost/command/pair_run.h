// One frame through the pair as the editor would run it: start filter, one of
// the host's filters, apply filter, each set through the host's controls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pair/start_controls.h"
#include "testhost/command/message_box_answer.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/tools/bmp_image.h"

struct PluginPaths {
    std::string start;  // Velmora.auf
    std::string apply;  // VelmoraExe.auf
};

// The first folder that holds both libraries; false with the folders tried.
bool FindPlugins(const std::vector<std::string>& folders, PluginPaths* paths, std::string* error);

// One track's range, as the filter's table gives it.
struct TrackRange {
    int32_t low = 0, high = 0;
};
using StartTrackRanges = std::array<TrackRange, start_controls::kTrackCount>;

// The start filter's track ranges from its table, read as an editor reads it to lay out the controls.
bool ReadStartTrackRanges(const std::string& startLibrary, StartTrackRanges* ranges, std::string* error);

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
    bool frameSaved = false;  // with the preview off: the start filter saved the frame (its memory was had)
    std::vector<AnsweredMessageBox> messageBoxes;  // what the plug-ins showed, in order
};

bool RunPairOnce(const PluginPaths& plugins, const PairSettings& settings, const RgbImage& input, PairResult* result,
                 std::string* error);

// The host's filter alone over the whole picture, without the pair.
RgbImage FilterAlone(BuiltinKind filter, const RgbImage& input);

// What the host's command line asks for, and the text that explains it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testhost/command/pair_run.h"
#include "testhost/emulator/builtin_filters.h"

struct HostCommandOptions {
    bool help = false;
    bool demo = false;  // no input picture: write the sample set
    std::string demoFolder = "demo";
    std::string input;
    std::string output;
    BuiltinKind filter = BuiltinKind::Invert;
    // Unset parts of the region default to the middle half of the picture.
    std::optional<int32_t> x, y, width, height;
    bool keepInside = true;  // check box 0: the filter in between acts only inside the region
    bool preview = false;    // check box 1
    std::string maskFile;    // non-empty: mask mode (check box 2) with this file in the slot
    int32_t slot = 0;        // track 4
    std::string pluginFolder;
    int32_t strideExtra = 0;  // frame rows longer than the picture by this many pixels
};

// False with a message naming the offending option; args exclude the program name.
bool ParseHostCommand(const std::vector<std::string>& args, HostCommandOptions* options, std::string* error);
// The region's and the slot's values against the start filter's tracks: the host
// would clamp them, the command refuses them instead.
bool CheckTrackOptions(const HostCommandOptions& options, const StartTrackRanges& ranges, std::string* error);
// ranges: the start filter's, or null when its table could not be read.
std::string HostCommandUsage(const std::string& programName, const StartTrackRanges* ranges);

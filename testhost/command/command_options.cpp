#include "testhost/command/command_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {
using namespace start_controls;

constexpr int32_t kMaxStrideExtra = 4096;

// Any whole number that fits; the tracks' ranges are checked once the start filter's table is read.
bool ParseNumber(const std::string& option, const std::string& text, int32_t* value, std::string* error) {
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
        *error = option + " takes a whole number, not \"" + text + "\"";
        return false;
    }
    *value = int32_t(parsed);
    return true;
}

bool InRange(const char* option, int32_t value, int32_t low, int32_t high, std::string* error) {
    if (value >= low && value <= high) return true;
    *error = std::string(option) + " takes a whole number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", not " + std::to_string(value);
    return false;
}

std::string RangeText(const StartTrackRanges* ranges, int track) {
    if (!ranges) return "within the start filter's track";
    const TrackRange& range = (*ranges)[size_t(track)];
    return std::to_string(range.low) + "-" + std::to_string(range.high);
}
}  // namespace

bool ParseHostCommand(const std::vector<std::string>& args, HostCommandOptions* options, std::string* error) {
    HostCommandOptions parsed;
    bool slotGiven = false, demoFolderGiven = false;
    std::optional<bool> keepInside;  // set by the first option that names a side
    std::string side;                // that option, as given
    std::set<std::string> given;     // each option once: a second value would silently win
    for (size_t i = 0; i < args.size(); ++i) {
        // --name=value, or the value in the next argument.
        std::string option = args[i];
        std::optional<std::string> attached;
        const size_t equals = option.find('=');
        if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
            attached = option.substr(equals + 1);
            option.erase(equals);
        }
        bool valueTaken = false;
        auto value = [&](std::string* text) {
            valueTaken = true;
            if (attached) {
                *text = *attached;
            } else if (i + 1 < args.size()) {
                *text = args[++i];
            } else {
                *error = option + " needs a value";
                return false;
            }
            return true;
        };
        auto name = [&](std::string* text, const char* what) {
            if (!value(text)) return false;
            if (text->empty()) return *error = option + " needs " + what, false;
            return true;
        };
        auto number = [&](int32_t* target) {
            std::string text;
            return value(&text) && ParseNumber(option, text, target, error);
        };
        auto optionalNumber = [&](std::optional<int32_t>* target) {
            int32_t n = 0;
            if (!number(&n)) return false;
            *target = n;
            return true;
        };
        bool ok = true;
        if (option == "--help" || option == "-h") {
            parsed.help = true;
        } else if (option == "--input") {
            ok = name(&parsed.input, "a file name");
        } else if (option == "--output") {
            ok = name(&parsed.output, "a file name");
        } else if (option == "--filter") {
            std::string filterName;
            ok = value(&filterName);
            if (ok && !ParseBuiltinKind(filterName, &parsed.filter)) {
                *error = "unknown filter \"" + filterName + "\" (invert, grey, blur or none)";
                ok = false;
            }
        } else if (option == "--x") {
            ok = optionalNumber(&parsed.x);
        } else if (option == "--y") {
            ok = optionalNumber(&parsed.y);
        } else if (option == "--width") {
            ok = optionalNumber(&parsed.width);
        } else if (option == "--height") {
            ok = optionalNumber(&parsed.height);
        } else if (option == "--filter-inside" || option == "--outside") {
            // --outside names where the pixels are put back; the filter then acts inside.
            if (side.empty()) side = option;
            if (!keepInside.value_or(true)) return *error = side + " and " + option + " exclude each other", false;
            keepInside = true;
        } else if (option == "--filter-outside" || option == "--inside") {
            if (side.empty()) side = option;
            if (keepInside.value_or(false)) return *error = side + " and " + option + " exclude each other", false;
            keepInside = false;
        } else if (option == "--preview") {
            parsed.preview = true;
        } else if (option == "--mask") {
            ok = name(&parsed.maskFile, "a file name");
        } else if (option == "--slot") {
            ok = number(&parsed.slot);
            slotGiven = true;
        } else if (option == "--plugins") {
            ok = name(&parsed.pluginFolder, "a folder name");
        } else if (option == "--stride-extra") {
            ok = number(&parsed.strideExtra) &&
                 InRange("--stride-extra", parsed.strideExtra, 0, kMaxStrideExtra, error);
        } else if (option == "--demo-folder") {
            ok = name(&parsed.demoFolder, "a folder name");
            demoFolderGiven = true;
        } else {
            *error = "unknown option \"" + option + "\"";
            ok = false;
        }
        if (!ok) return false;
        if (attached && !valueTaken) return *error = option + " takes no value", false;
        if (!given.insert(option).second) return *error = option + " is given twice", false;
    }
    if (parsed.help) {
        *options = parsed;
        return true;
    }
    parsed.keepInside = keepInside.value_or(true);
    if (slotGiven && parsed.maskFile.empty()) return *error = "--slot needs --mask", false;
    parsed.demo = parsed.input.empty();
    if (parsed.demo) {
        if (!parsed.output.empty()) return *error = "--output needs --input", false;
        if (!parsed.maskFile.empty()) return *error = "--mask needs --input (the demo makes its own masks)", false;
        if (parsed.x || parsed.y || parsed.width || parsed.height || keepInside || parsed.preview ||
            parsed.strideExtra)
            return *error = "the region options need --input (the demo sets its own)", false;
    } else {
        if (parsed.output.empty()) return *error = "--input needs --output", false;
        if (demoFolderGiven) return *error = "--demo-folder is for the demo, without --input", false;
    }
    *options = parsed;
    return true;
}

bool CheckTrackOptions(const HostCommandOptions& options, const StartTrackRanges& ranges, std::string* error) {
    struct Given {
        const char* option;
        std::optional<int32_t> value;
        int track;
    };
    const Given given[] = {
        {"--x", options.x, kTrackX},
        {"--y", options.y, kTrackY},
        {"--width", options.width, kTrackWidth},
        {"--height", options.height, kTrackHeight},
        {"--slot", options.maskFile.empty() ? std::nullopt : std::optional<int32_t>(options.slot), kTrackSlot},
    };
    for (const Given& g : given) {
        const TrackRange& range = ranges[size_t(g.track)];
        if (g.value && !InRange(g.option, *g.value, range.low, range.high, error)) return false;
    }
    return true;
}

std::string HostCommandUsage(const std::string& programName, const StartTrackRanges* ranges) {
    return "Usage:\n"
           "  " + programName + " --input IN.bmp --output OUT.bmp [options]\n"
           "  " + programName + " [--demo-folder DIR] [--filter NAME] [--plugins DIR]\n"
           "\n"
           "Runs one frame through start filter -> host filter -> apply filter and writes the result.\n"
           "Without --input it writes a set of sample pictures into DIR (default: demo).\n"
           "IN.bmp may hold 1, 4 or 8 bits a pixel (palette or grey, plain or run-length coded as\n"
           "RLE8 or RLE4), 24 or 32. OUT.bmp is 24-bit, written whole or not at all: a write that fails\n"
           "leaves a file already there as it was. On Windows the names of files and folders must be\n"
           "written in the system's code page (Shift-JIS on a Japanese system).\n"
           "Exit status: 0 done, 1 a file or plug-in could not be read or written, or the start filter\n"
           "refused the mask; 2 wrong arguments; 130 interrupted (Ctrl-C). Message boxes of the\n"
           "plug-ins are answered OK, their text printed on stderr.\n"
           "\n"
           "Options (each once; a value follows as the next argument or after \"=\": --x=10):\n"
           "  --filter NAME      the host's filter between the pair: invert (default), grey, blur, none\n"
           "  --x N --y N        left column and top row of the region (" + RangeText(ranges, kTrackX) + ", " +
           RangeText(ranges, kTrackY) + ")\n"
           "  --width N          width of the region (" + RangeText(ranges, kTrackWidth) + ")\n"
           "  --height N         height of the region (" + RangeText(ranges, kTrackHeight) + ")\n"
           "                     unset values default to the middle half of the picture, within\n"
           "                     these ranges\n"
           "  --filter-inside    the filter acts only inside the region (check box 0 on; the default)\n"
           "  --filter-outside   the filter acts only outside the region (check box 0 off)\n"
           "                     (--outside and --inside are older names of the two)\n"
           "  --preview          show the region instead of applying it (check box 1); the filter in\n"
           "                     between still acts on that drawing: with invert the picture comes out\n"
           "                     inverted, the outline in its own colours, and what a mask blacks out white\n"
           "  --mask FILE.bmp    mask mode (check box 2): the region is this BMP, scaled to the rectangle;\n"
           "                     with --filter-inside white parts keep the filter, with --filter-outside\n"
           "                     black parts do\n"
           "  --slot N           the bitmap slot that holds the mask (track 4, " + RangeText(ranges, kTrackSlot) +
           ", default 0)\n"
           "  --plugins DIR      folder holding Velmora.auf and VelmoraExe.auf\n"
           "                     (default: beside this program)\n"
           "  --stride-extra N   make the frame's rows N pixels longer than the picture (0-" +
           std::to_string(kMaxStrideExtra) + ")\n"
           "  --demo-folder DIR  where the sample pictures go\n"
           "  --help             this text\n";
}

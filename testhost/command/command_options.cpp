#include "testhost/command/command_options.h"

#include <cerrno>
#include <cstdlib>

namespace {
// The start filter's track bounds; the host would clamp, the command refuses instead.
constexpr int32_t kMaxX = 1024, kMaxY = 720, kMaxWidth = 1024, kMaxHeight = 720, kMaxSlot = 100;
constexpr int32_t kMaxStrideExtra = 4096;

bool ParseNumber(const std::string& option, const std::string& text, int32_t low, int32_t high, int32_t* value,
                 std::string* error) {
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || parsed < low || parsed > high) {
        *error = option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                 ", not \"" + text + "\"";
        return false;
    }
    *value = int32_t(parsed);
    return true;
}
}  // namespace

bool ParseHostCommand(const std::vector<std::string>& args, HostCommandOptions* options, std::string* error) {
    HostCommandOptions parsed;
    bool slotGiven = false, demoFolderGiven = false;
    std::optional<bool> keepInside;  // set by the first option that names a side
    std::string side;                // that option, as given
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Options with a value take the next argument.
        auto value = [&](std::string* text) {
            if (i + 1 >= args.size()) {
                *error = option + " needs a value";
                return false;
            }
            *text = args[++i];
            return true;
        };
        auto number = [&](int32_t low, int32_t high, int32_t* target) {
            std::string text;
            return value(&text) && ParseNumber(option, text, low, high, target, error);
        };
        auto optionalNumber = [&](int32_t high, std::optional<int32_t>* target) {
            int32_t n = 0;
            if (!number(0, high, &n)) return false;
            *target = n;
            return true;
        };
        bool ok = true;
        if (option == "--help" || option == "-h") {
            parsed.help = true;
        } else if (option == "--input") {
            ok = value(&parsed.input);
        } else if (option == "--output") {
            ok = value(&parsed.output);
        } else if (option == "--filter") {
            std::string name;
            ok = value(&name);
            if (ok && !ParseBuiltinKind(name, &parsed.filter)) {
                *error = "unknown filter \"" + name + "\" (invert, grey, blur or none)";
                ok = false;
            }
        } else if (option == "--x") {
            ok = optionalNumber(kMaxX, &parsed.x);
        } else if (option == "--y") {
            ok = optionalNumber(kMaxY, &parsed.y);
        } else if (option == "--width") {
            ok = optionalNumber(kMaxWidth, &parsed.width);
        } else if (option == "--height") {
            ok = optionalNumber(kMaxHeight, &parsed.height);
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
            ok = value(&parsed.maskFile);
            if (ok && parsed.maskFile.empty()) *error = "--mask needs a file name", ok = false;
        } else if (option == "--slot") {
            ok = number(0, kMaxSlot, &parsed.slot);
            slotGiven = true;
        } else if (option == "--plugins") {
            ok = value(&parsed.pluginFolder);
        } else if (option == "--stride-extra") {
            ok = number(0, kMaxStrideExtra, &parsed.strideExtra);
        } else if (option == "--demo-folder") {
            ok = value(&parsed.demoFolder);
            demoFolderGiven = true;
        } else {
            *error = "unknown option \"" + option + "\"";
            ok = false;
        }
        if (!ok) return false;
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

std::string HostCommandUsage(const std::string& programName) {
    return "Usage:\n"
           "  " + programName + " --input IN.bmp --output OUT.bmp [options]\n"
           "  " + programName + " [--demo-folder DIR] [--filter NAME] [--plugins DIR]\n"
           "\n"
           "Runs one frame through start filter -> host filter -> apply filter and writes the result.\n"
           "Without --input it writes a set of sample pictures into DIR (default: demo).\n"
           "Pictures are 24-bit BMP files.\n"
           "Exit status: 0 done, 1 a file or plug-in could not be read or written, or the start filter\n"
           "refused the mask; 2 wrong arguments. Message boxes of the plug-ins are answered OK, their\n"
           "text printed on stderr.\n"
           "\n"
           "Options:\n"
           "  --filter NAME      the host's filter between the pair: invert (default), grey, blur, none\n"
           "  --x N --y N        left column and top row of the region (0-1024, 0-720)\n"
           "  --width N          width of the region (0-1024)\n"
           "  --height N         height of the region (0-720)\n"
           "                     unset values default to the middle half of the picture\n"
           "  --filter-inside    the filter acts only inside the region (check box 0 on; the default)\n"
           "  --filter-outside   the filter acts only outside the region (check box 0 off)\n"
           "                     (--outside and --inside are older names of the two)\n"
           "  --preview          show the region instead of applying it (check box 1)\n"
           "  --mask FILE.bmp    mask mode (check box 2): the region is this BMP, scaled to the rectangle;\n"
           "                     with --filter-inside white parts keep the filter, with --filter-outside\n"
           "                     black parts do\n"
           "  --slot N           the bitmap slot that holds the mask (track 4, 0-100, default 0)\n"
           "  --plugins DIR      folder holding Velmora.auf and VelmoraExe.auf\n"
           "                     (default: beside this program)\n"
           "  --stride-extra N   make the frame's rows N pixels longer than the picture\n"
           "  --demo-folder DIR  where the sample pictures go\n"
           "  --help             this text\n";
}

#include "testhost/command/host_command.h"

#include <algorithm>
#include <new>
#include <optional>

#include "testhost/command/command_options.h"
#include "testhost/command/demo_set.h"
#include "testhost/command/pair_run.h"
#include "testhost/command/terminal_text.h"
#include "testhost/tools/file_paths.h"

namespace {
using namespace start_controls;

// The middle half of the picture for each unset part of the region, kept within its track as a
// given value must be: the host would clamp it, and the command shows what it applies.
struct RegionDefaults {
    PairSettings settings;
    bool limited = false;  // a default was past its track
    int32_t x = 0, y = 0, width = 0, height = 0;  // the middle half, before the tracks' ranges
};

RegionDefaults SettingsFor(const HostCommandOptions& options, const RgbImage& picture,
                           const StartTrackRanges& ranges) {
    RegionDefaults made;
    made.x = picture.width / 4, made.y = picture.height / 4;
    made.width = picture.width / 2, made.height = picture.height / 2;
    auto pick = [&](const std::optional<int32_t>& given, int32_t middle, int track) {
        if (given) return *given;
        const TrackRange& range = ranges[size_t(track)];
        const int32_t kept = std::clamp(middle, range.low, range.high);
        if (kept != middle) made.limited = true;
        return kept;
    };
    PairSettings& settings = made.settings;
    settings.filter = options.filter;
    settings.x = pick(options.x, made.x, kTrackX);
    settings.y = pick(options.y, made.y, kTrackY);
    settings.width = pick(options.width, made.width, kTrackWidth);
    settings.height = pick(options.height, made.height, kTrackHeight);
    settings.keepInside = options.keepInside;
    settings.preview = options.preview;
    settings.maskPath = options.maskFile;
    settings.maskSlot = options.slot;
    settings.strideExtra = options.strideExtra;
    return made;
}

std::string RegionText(int32_t x, int32_t y, int32_t width, int32_t height) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + " x " + std::to_string(height);
}

// A name the system's code page could not hold arrived changed: say so, instead of the
// "no such file" its changed form would bring. Empty when every name arrived whole.
std::string LostName(const std::vector<std::string>& args, const HostCommandEnvironment& environment) {
    struct Subject {
        const char* option;
        const char* what;
        bool written;  // a name to make, not one to find
    };
    static const Subject kSubjects[] = {
        {"--input", "the input", false},          {"--mask", "the mask", false},
        {"--plugins", "the plug-ins' folder", false}, {"--output", "the output", true},
        {"--demo-folder", "the demonstration's folder", true},
    };
    for (size_t i = 0; i < args.size() && i < environment.lostArguments.size(); ++i) {
        if (!environment.lostArguments[i]) continue;
        // The parse has succeeded: the argument is an option's value, after "=" or after the option.
        const size_t equals = args[i].find('=');
        const bool attached = args[i].rfind("--", 0) == 0 && equals != std::string::npos;
        const std::string option = attached ? args[i].substr(0, equals) : i > 0 ? args[i - 1] : "";
        const std::string name = attached ? args[i].substr(equals + 1) : args[i];
        for (const Subject& subject : kSubjects) {
            if (option != subject.option) continue;
            const std::string codePage =
                "the system's code page (" + std::to_string(environment.codePage) + ")";
            return std::string(subject.what) + " " + name + ": its name has characters that " + codePage +
                   " cannot write, which reach this program as others (as shown)" +
                   (subject.written ? "; give a name, in a folder, written with that code page's characters only "
                                      "(Japanese, letters, digits)"
                                    : "; rename it, or the folders it is in, with that code page's characters only "
                                      "(Japanese, letters, digits), or move it to a folder so named");
        }
    }
    return "";
}

// One line for each box a plug-in showed: the command answered it OK.
void ReportMessageBoxes(const std::vector<AnsweredMessageBox>& boxes, std::ostream& err) {
    for (const AnsweredMessageBox& box : boxes) {
        std::string text = PluginTextForTerminal(box.text);
        for (char& c : text)
            if (c == '\r' || c == '\n') c = ' ';
        err << "message box \"" << PluginTextForTerminal(box.caption) << "\": " << text << " (answered OK)\n";
    }
}

// Why the start filter left mask mode, as far as the command can tell.
std::string MaskRefusal(const HostCommandOptions& options, const PairSettings& settings, const PairResult& result) {
    std::string reason = "error: the start filter refused the mask " + options.maskFile;
    if (settings.width == 0 || settings.height == 0)
        reason += ": the region is empty (width or height 0), so no mask was built";
    else if (!result.messageBoxes.empty())
        reason += " (its message: " + PluginTextForTerminal(result.messageBoxes.back().text) + ")";
    else
        reason += ": it cannot read the file as a BMP";
    return reason + "; nothing written";
}

int ProcessPicture(const HostCommandOptions& options, const PluginPaths& plugins, const StartTrackRanges& ranges,
                   std::ostream& out, std::ostream& err) {
    std::string error;
    RgbImage input;
    if (!ReadBmpFile(options.input, &input, &error)) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    // The start filter would silently drop a slot whose file it cannot open; say why instead.
    if (!options.maskFile.empty() && !CheckFileToRead(options.maskFile, "the mask " + options.maskFile, &error)) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    const RegionDefaults region = SettingsFor(options, input, ranges);
    const PairSettings& settings = region.settings;
    PairResult result;
    const bool ran = RunPairOnce(plugins, settings, input, &result, &error);
    ReportMessageBoxes(result.messageBoxes, err);
    if (!ran) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    if (!options.maskFile.empty() && !result.maskInUse) {
        err << MaskRefusal(options, settings, result) << "\n";
        return kCommandFailed;
    }
    if (!WriteBmpFile(options.output, result.picture, &error)) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    const std::string applied = RegionText(settings.x, settings.y, settings.width, settings.height);
    if (region.limited)
        err << "note: the default region, the middle half of the picture ("
            << RegionText(region.x, region.y, region.width, region.height)
            << "), is past the start filter's tracks: the region applied is " << applied << "\n";
    if (int64_t(settings.x) + settings.width > input.width || int64_t(settings.y) + settings.height > input.height)
        err << "note: the region " << applied << " reaches past the picture (" << input.width << " x "
            << input.height << "); only the part inside it is used\n";
    out << "wrote " << options.output << " (" << input.width << " x " << input.height << ", region " << applied
        << ")\n";
    return kCommandSucceeded;
}
}  // namespace

int RunHostCommand(const std::vector<std::string>& args, const HostCommandEnvironment& environment) {
    std::ostream& out = *environment.out;
    std::ostream& err = *environment.err;
    HostCommandOptions options;
    std::string error;
    // One line that says what is wrong, so that it does not scroll away behind the usage.
    auto misused = [&](const std::string& reason) {
        err << environment.programName << ": " << reason << "\nsee " << environment.programName << " --help\n";
        return kCommandMisused;
    };
    if (!ParseHostCommand(args, &options, &error)) return misused(error);
    const std::string lost = LostName(args, environment);
    if (!lost.empty()) {
        err << "error: " << lost << "\n";
        return kCommandFailed;
    }
    PluginPaths plugins;
    const std::vector<std::string> folders =
        options.pluginFolder.empty() ? environment.pluginFolders : std::vector<std::string>{options.pluginFolder};
    const PluginPaths& built = environment.builtPlugins;
    const bool builtUsable =
        options.pluginFolder.empty() && !built.start.empty() && FileExists(built.start) && FileExists(built.apply);
    const bool found = FindPlugins(folders, &plugins, &error) || builtUsable;
    if (found && plugins.start.empty()) plugins = built;
    // The tracks' ranges are the start filter's own, read from its table as an editor reads them.
    StartTrackRanges ranges;
    std::string tableError;
    const bool rangesRead = found && ReadStartTrackRanges(plugins.start, &ranges, &tableError);
    if (options.help) {
        out << HostCommandUsage(environment.programName, rangesRead ? &ranges : nullptr);
        return kCommandSucceeded;
    }
    if (!found || !rangesRead) {
        err << "error: " << (found ? tableError : error) << "\n";
        return kCommandFailed;
    }
    if (!CheckTrackOptions(options, ranges, &error)) return misused(error);
    try {
        if (!options.demo) return ProcessPicture(options, plugins, ranges, out, err);
        out << "writing the demonstration pictures into " << options.demoFolder << "\n";
        if (!WriteDemoSet(plugins, options.filter, options.demoFolder, out, &error)) {
            err << "error: " << error << "\n";
            return kCommandFailed;
        }
    } catch (const std::bad_alloc&) {
        // A picture whose frames do not fit in the 32-bit address space.
        err << "error: not enough memory for the picture " << options.input << "\n";
        return kCommandFailed;
    }
    return kCommandSucceeded;
}

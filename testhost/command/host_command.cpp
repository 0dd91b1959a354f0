#include "testhost/command/host_command.h"

#include <new>

#include "testhost/command/command_options.h"
#include "testhost/command/demo_set.h"
#include "testhost/command/pair_run.h"
#include "testhost/command/terminal_text.h"
#include "testhost/tools/file_paths.h"

namespace {
// Unset parts of the region: the middle half of the picture.
PairSettings SettingsFor(const HostCommandOptions& options, const RgbImage& picture) {
    PairSettings settings;
    settings.filter = options.filter;
    settings.x = options.x.value_or(picture.width / 4);
    settings.y = options.y.value_or(picture.height / 4);
    settings.width = options.width.value_or(picture.width / 2);
    settings.height = options.height.value_or(picture.height / 2);
    settings.keepInside = options.keepInside;
    settings.preview = options.preview;
    settings.maskPath = options.maskFile;
    settings.maskSlot = options.slot;
    settings.strideExtra = options.strideExtra;
    return settings;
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

int ProcessPicture(const HostCommandOptions& options, const PluginPaths& plugins, std::ostream& out,
                   std::ostream& err) {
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
    const PairSettings settings = SettingsFor(options, input);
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
    if (int64_t(settings.x) + settings.width > input.width || int64_t(settings.y) + settings.height > input.height)
        err << "note: the region " << settings.x << "," << settings.y << " " << settings.width << " x "
            << settings.height << " reaches past the picture (" << input.width << " x " << input.height
            << "); only the part inside it is used\n";
    out << "wrote " << options.output << " (" << input.width << " x " << input.height << ", region " << settings.x
        << "," << settings.y << " " << settings.width << " x " << settings.height << ")\n";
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
        if (!options.demo) return ProcessPicture(options, plugins, out, err);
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

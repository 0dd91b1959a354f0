#include "testhost/command/host_command.h"

#include "testhost/command/command_options.h"
#include "testhost/command/demo_set.h"
#include "testhost/command/pair_run.h"
#include "testhost/command/terminal_text.h"
#include "testhost/emulator/file_paths.h"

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
    if (IsFolder(options.input)) {
        err << "error: " << options.input << " is a folder, not a BMP file\n";
        return kCommandFailed;
    }
    if (!ReadBmpFile(options.input, &input, &error)) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    // The start filter would silently drop a slot whose file is missing; say so instead.
    if (!options.maskFile.empty() && IsFolder(options.maskFile)) {
        err << "error: the mask " << options.maskFile << " is a folder, not a BMP file\n";
        return kCommandFailed;
    }
    if (!options.maskFile.empty() && !FileExists(options.maskFile)) {
        err << "error: cannot open the mask " << options.maskFile << "\n";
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
    if (!ParseHostCommand(args, &options, &error)) {
        err << environment.programName << ": " << error << "\n\n" << HostCommandUsage(environment.programName);
        return kCommandMisused;
    }
    if (options.help) {
        out << HostCommandUsage(environment.programName);
        return kCommandSucceeded;
    }
    PluginPaths plugins;
    const std::vector<std::string> folders =
        options.pluginFolder.empty() ? environment.pluginFolders : std::vector<std::string>{options.pluginFolder};
    const PluginPaths& built = environment.builtPlugins;
    const bool builtUsable =
        options.pluginFolder.empty() && !built.start.empty() && FileExists(built.start) && FileExists(built.apply);
    if (!FindPlugins(folders, &plugins, &error) && !builtUsable) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    if (plugins.start.empty()) plugins = built;
    if (!options.demo) return ProcessPicture(options, plugins, out, err);

    out << "writing the demonstration pictures into " << options.demoFolder << "\n";
    if (!WriteDemoSet(plugins, options.filter, options.demoFolder, out, &error)) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    return kCommandSucceeded;
}

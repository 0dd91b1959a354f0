/*
 * Takes one command line of the test host from its arguments to a result code. The arguments
 * become options, the two plug-in libraries are located, and then either a single picture is read,
 * run through the pair and written, or the demonstration set is produced. The helpers hand back
 * their failure texts through an error string, which is printed here to the error stream. Misuse
 * of the command line has a result code apart from failed work.
 */
#include "testhost/host_command.h"

#include "testhost/command_options.h"
#include "testhost/demo_set.h"
#include "testhost/pair_run.h"

namespace {
// Unset parts of the region: the middle half of the picture.
PairSettings SettingsFor(const HostCommandOptions& options, const RgbImage& picture) {
    PairSettings settings;
    settings.filter = options.filter;
    // Each value falls back on its own: a 640 x 360 picture gives 160, 90, 320 and 180, and a
    // given x of 500 still leaves the width at 320. Nothing is clipped here.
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

int ProcessPicture(const HostCommandOptions& options, const PluginPaths& plugins, std::ostream& out,
                   std::ostream& err) {
    std::string error;
    RgbImage input;
    if (!ReadBmpFile(options.input, &input, &error)) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    // The start filter would silently drop a slot whose file is missing; say so instead.
    if (!options.maskFile.empty() && !FileExists(options.maskFile)) {
        err << "error: cannot open the mask " << options.maskFile << "\n";
        return kCommandFailed;
    }
    const PairSettings settings = SettingsFor(options, input);
    PairResult result;
    // The write is reached only after a successful run, so a failed run does not get as far as the
    // output file.
    if (!RunPairOnce(plugins, settings, input, &result, &error) ||
        !WriteBmpFile(options.output, result.picture, &error)) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    // Not a failure: the picture is already written, so the command still reports success.
    if (!options.maskFile.empty() && !result.maskInUse)
        err << "note: the start filter did not take up mask mode with " << options.maskFile
            << "; the rectangle was used\n";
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
    // The built pair is a fallback only while no plug-in folder is given; a miss in a given folder
    // has to be reported.
    const bool builtUsable =
        options.pluginFolder.empty() && !built.start.empty() && FileExists(built.start) && FileExists(built.apply);
    if (!FindPlugins(folders, &plugins, &error) && !builtUsable) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    // FindPlugins sets the paths only on success, so an empty start path here means the search
    // failed and the built pair is usable.
    if (plugins.start.empty()) plugins = built;
    if (!options.demo) return ProcessPicture(options, plugins, out, err);

    out << "writing the demonstration pictures into " << options.demoFolder << "\n";
    if (!WriteDemoSet(plugins, options.filter, options.demoFolder, out, &error)) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    return kCommandSucceeded;
}

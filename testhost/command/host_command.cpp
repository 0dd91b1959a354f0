#include "testhost/command/host_command.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <optional>

#include "testhost/command/command_options.h"
#include "testhost/command/demo_set.h"
#include "testhost/command/memory_limit.h"
#include "testhost/command/pair_run.h"
#include "testhost/command/terminal_text.h"
#include "testhost/tools/file_paths.h"
#include "testhost/tools/whole_file.h"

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
        // Line breaks become spaces so that each box stays on one line; a CR LF pair leaves two
        // spaces.
        for (char& c : text)
            if (c == '\r' || c == '\n') c = ' ';
        err << "message box \"" << PluginTextForTerminal(box.caption) << "\": " << text << " (answered OK)\n";
    }
}

// Why the start filter left mask mode, as far as the command can tell from the file.
std::string MaskRefusal(const HostCommandOptions& options, const PairSettings& settings, const PairResult& result) {
    std::string reason = "error: the start filter refused the mask " + options.maskFile;
    if (settings.width == 0 || settings.height == 0) {
        reason += ": the region is empty (width or height 0), so no mask was built";
    } else {
        std::vector<uint8_t> head;
        RgbImage decoded;
        std::string why;
        if (!ReadFileStart(options.maskFile, 64, &head)) {
            reason += ": it cannot be read";
        } else if (head.empty()) {
            reason += ": the file is empty";
        } else if (ReadBmpFile(options.maskFile, &decoded, &why)) {
            // A BMP that our host reads and the start filter does not.
            const unsigned bits = head.size() >= 30 ? unsigned(head[28] | head[29] << 8) : 0;
            const unsigned compression = head.size() >= 34 ? unsigned(head[30] | head[31] << 8) : 0;
            reason += ": a BMP of " + std::to_string(bits) + " bits a pixel" +
                      (compression ? ", compression " + std::to_string(compression) : std::string()) +
                      " that the start filter does not read as a mask";
        } else {
            // The reader's words after the file's name.
            const size_t named = why.rfind(options.maskFile + ": ", 0) == 0 ? options.maskFile.size() + 2 : 0;
            reason += ": " + why.substr(named);
        }
        if (!result.messageBoxes.empty())
            reason += " (its message: " + PluginTextForTerminal(result.messageBoxes.back().text) + ")";
    }
    return reason + "; nothing written";
}

// Where the filter in between acts, when the region leaves it nowhere or everywhere.
std::string EmptyRegionNote(const HostCommandOptions& options, const RegionDefaults& region, const RgbImage& input) {
    const PairSettings& settings = region.settings;
    if (options.preview || !settings.maskPath.empty()) return "";
    const bool empty = settings.width == 0 || settings.height == 0;
    const bool outside = settings.x >= input.width || settings.y >= input.height;
    if (!empty && !outside) return "";
    const std::string applied = RegionText(settings.x, settings.y, settings.width, settings.height);
    const bool defaulted = !options.x && !options.y && !options.width && !options.height;
    std::string note = "note: the region " + applied +
                       (empty ? std::string(" is empty") + (defaulted ? " (the middle half of so small a picture)" : "")
                              : " lies wholly outside the picture (" + std::to_string(input.width) + " x " +
                                    std::to_string(input.height) + ")");
    return note + (settings.keepInside ? ": the filter acts nowhere, the picture comes out as it went in"
                                       : ": the filter acts on the whole picture") +
           "\n";
}

// Releases a picture's memory now, not at the end of its scope.
void Release(RgbImage* image) { std::vector<PixelRgb>().swap(image->pixels); }

int ProcessPicture(const HostCommandOptions& options, const PluginPaths& plugins, const StartTrackRanges& ranges,
                   std::ostream& out, std::ostream& err) {
    std::string error;
    RgbImage input;
    BmpReadFailure failure;
    const bool copies = options.filter == BuiltinKind::BoxBlur;
    if (!ReadBmpFile(options.input, &input, &error, &failure)) {
        if (failure.outOfMemory)
            error = TooLargeForMemory(options.input, failure.width, failure.height, "not enough for reading it",
                                      copies);
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    // The start filter would silently drop a slot whose file it cannot open; say why instead.
    if (!options.maskFile.empty() && !CheckFileToRead(options.maskFile, "the mask " + options.maskFile, &error)) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    const int32_t width = input.width, height = input.height;
    const RegionDefaults region = SettingsFor(options, input, ranges);
    const PairSettings& settings = region.settings;
    const std::string emptyNote = EmptyRegionNote(options, region, input);
    PairResult result;
    bool ran = false, saved = false;
    try {
        ran = RunPairOnce(plugins, settings, input, &result, &error);
        ReportMessageBoxes(result.messageBoxes, err);
        saved = ran && result.frameSaved;
        if (saved) Release(&input);
        if (saved && (options.maskFile.empty() || result.maskInUse) &&
            !WriteBmpFile(options.output, result.picture, &error)) {
            err << "error: " << error << "\n";
            return kCommandFailed;
        }
    } catch (const std::bad_alloc&) {
        // A picture whose frames do not fit in the 32-bit address space.
        Release(&input);
        Release(&result.picture);
        err << "error: " << TooLargeForMemory(options.input, width, height, "not enough for its frames", copies)
            << "\n";
        return kCommandFailed;
    }
    if (!ran) {
        err << "error: " << error << "\n";
        return kCommandFailed;
    }
    if (!options.maskFile.empty() && !result.maskInUse) {
        err << MaskRefusal(options, settings, result) << "\n";
        return kCommandFailed;
    }
    if (!saved) {
        // The apply filter had no saved frame to put back: the filter would show everywhere.
        Release(&input);
        Release(&result.picture);
        err << "error: "
            << TooLargeForMemory(options.input, width, height,
                                 "the start filter could not reserve the memory to save the frame", copies)
            << "\n";
        return kCommandFailed;
    }
    const std::string applied = RegionText(settings.x, settings.y, settings.width, settings.height);
    if (region.limited)
        err << "note: the default region, the middle half of the picture ("
            << RegionText(region.x, region.y, region.width, region.height)
            << "), is past the start filter's tracks: the region applied is " << applied << "\n";
    if (!emptyNote.empty())
        err << emptyNote;
    else if (int64_t(settings.x) + settings.width > width || int64_t(settings.y) + settings.height > height)
        err << "note: the region " << applied << " reaches past the picture (" << width << " x " << height
            << "); only the part inside it is used\n";
    out << "wrote " << options.output << " (" << width << " x " << height << ", region " << applied << ")\n";
    return kCommandSucceeded;
}

// The output's name: never the input's file, and a BMP's. "" when it is fine.
std::string OutputRefusal(const HostCommandOptions& options) {
    if (options.output == options.input || SameFile(options.output, options.input))
        return "--output " + options.output + " is the input's own file: give another name, so that the picture "
               "is not written over";
    const std::string name = FileNameOf(options.output);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";  // no extension: a device, a FIFO or a plain name
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "bmp" || extension == "dib") return "";
    return "--output " + options.output + ": the command writes BMP files only, and a ." + name.substr(dot + 1) +
           " name would not say what the file holds; give a name ending in .bmp";
}
}  // namespace

int RunHostCommand(const std::vector<std::string>& args, const HostCommandEnvironment& environment) {
    std::ostream& out = *environment.out;
    std::ostream& err = *environment.err;
    HostCommandOptions options;
    std::string error;
    // One line that says what is wrong, so that it does not scroll away behind the usage; the
    // same "error:" as every other refusal.
    auto misused = [&](const std::string& reason) {
        err << "error: " << reason << "\nsee " << environment.programName << " --help\n";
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
    if (!options.demo) {
        const std::string refused = OutputRefusal(options);
        if (!refused.empty()) return misused(refused);
        return ProcessPicture(options, plugins, ranges, out, err);
    }
    try {
        out << "writing the demonstration pictures into " << options.demoFolder << "\n";
        if (!WriteDemoSet(plugins, options.filter, options.demoFolder, out, &error)) {
            err << "error: " << error << "\n";
            return kCommandFailed;
        }
    } catch (const std::bad_alloc&) {
        err << "error: " << TooLargeForMemory("the demonstration's sample", 640, 360, "not enough for its frames",
                                          options.filter == BuiltinKind::BoxBlur)
            << "\n";
        return kCommandFailed;
    }
    return kCommandSucceeded;
}

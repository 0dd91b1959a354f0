#include "testhost/pair_run.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>

#if defined(_WIN32)
#include <direct.h>
#include <windows.h>
#define getcwd _getcwd
#else
#include <unistd.h>
#endif

#include "pair/range_state_query.h"
#include "pair/range_state.h"
#include "start/start_controls.h"
#include "testhost/host.h"

namespace {
using namespace start_controls;

#if defined(_WIN32)
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif
const char kStartLibraryName[] = "Velmora.auf";
const char kApplyLibraryName[] = "VelmoraExe.auf";

// The last slash or backslash that is a character of its own: in the ANSI code
// page of Windows the second byte of a double-byte character can be a backslash.
size_t LastSeparator(const std::string& path) {
    size_t found = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
#if defined(_WIN32)
        if (IsDBCSLeadByte(BYTE(path[i])) && i + 1 < path.size()) {
            ++i;
            continue;
        }
#endif
        if (path[i] == '/' || path[i] == '\\') found = i;
    }
    return found;
}

std::string Join(const std::string& folder, const char* name) {
    if (folder.empty()) return name;
    return LastSeparator(folder) == folder.size() - 1 ? folder + name : folder + kSeparator + name;
}

bool IsAbsolute(const std::string& path) {
#if defined(_WIN32)
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
#else
    return !path.empty() && path[0] == '/';
#endif
}

// Asks the start filter for its block the way the apply filter does, to learn
// whether a mask is in use; the answer has no other effect on the run.
bool StartFilterHasMask(HostedFilter* start) {
    if (!start->record.handleWindowMessage) return false;
    RangeStateBlock* block = nullptr;
    start->record.handleWindowMessage(start->record.settingsWindow, kRangeStateQuery,
                                      reinterpret_cast<uintptr_t>(&block), 0, nullptr, &start->record);
    return block && block->mask != nullptr;
}

void ApplySettings(Host& host, HostedFilter* start, const PairSettings& settings) {
    // The slot first, so that mask mode, switched on last, loads the right file.
    host.SetTrack(start, kTrackSlot, settings.maskPath.empty() ? 0 : settings.maskSlot);
    host.SetTrack(start, kTrackX, settings.x);
    host.SetTrack(start, kTrackY, settings.y);
    host.SetTrack(start, kTrackWidth, settings.width);
    host.SetTrack(start, kTrackHeight, settings.height);
    host.SetCheck(start, kCheckInsideOnly, settings.keepInside ? 1 : 0);
    host.SetCheck(start, kCheckPreview, settings.preview ? 1 : 0);
    host.SetCheck(start, kCheckBitmap, settings.maskPath.empty() ? 0 : 1);
}

bool RunPair(const PluginPaths& plugins, const PairSettings& settings, const RgbImage& input, PairResult* result,
             std::string* error) {
    Host host;  // settings stay in memory: a run leaves nothing behind
    HostedFilter* start = host.LoadPlugin(plugins.start);
    if (!start) return *error = "cannot load the start filter from " + plugins.start, false;
    host.AddFilter(BuiltinFilterTable(settings.filter));
    HostedFilter* apply = host.LoadPlugin(plugins.apply);
    if (!apply) return *error = "cannot load the apply filter from " + plugins.apply, false;

    if (!settings.maskPath.empty()) {
        // Where the file-select panel would have put the user's pick.
        const std::string slot = std::to_string(settings.maskSlot);
        const std::string path = AbsolutePath(settings.maskPath);
        start->store->Save("BmpFileName" + slot, FileNameOf(path));
        start->store->Save("BmpFilePath" + slot, path);
    }
    host.InitAll();
    ApplySettings(host, start, settings);
    result->maskInUse = StartFilterHasMask(start);

    HostFrame frame = FrameFromImage(input, settings.strideExtra);
    const std::vector<int32_t> results = host.RunChain(frame);
    host.ExitAll();
    // The apply filter answers 0 while it has not bound the start filter.
    if (results.empty() || results.back() == 0)
        return *error = "the apply filter did not find the start filter in the chain", false;
    result->picture = ImageFromFrame(frame);
    return true;
}
}  // namespace

bool FileExists(const std::string& path) {
    // Asked without opening: opening a FIFO would wait for a writer.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || IsAbsolute(path)) return path;
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return path;
    std::string relative = path;
    while (relative.size() > 2 && relative[0] == '.' && (relative[1] == '/' || relative[1] == '\\'))
        relative.erase(0, 2);
    return Join(folder, relative.c_str());
}

bool FindPlugins(const std::vector<std::string>& folders, PluginPaths* paths, std::string* error) {
    std::string tried;
    for (const std::string& folder : folders) {
        const PluginPaths candidate{Join(folder, kStartLibraryName), Join(folder, kApplyLibraryName)};
        if (FileExists(candidate.start) && FileExists(candidate.apply)) {
            *paths = candidate;
            return true;
        }
        tried += "\n  " + (folder.empty() ? std::string(".") : folder);
    }
    *error = std::string("cannot find ") + kStartLibraryName + " and " + kApplyLibraryName + " in" +
             (tried.empty() ? std::string(" any folder") : tried) + "\n(give their folder with --plugins)";
    return false;
}

bool RunPairOnce(const PluginPaths& plugins, const PairSettings& settings, const RgbImage& input, PairResult* result,
                 std::string* error) {
    // Unattended, a box would wait for ever for its click: answered from the start.
    std::optional<MessageBoxAnswerer> answerer;
    if (settings.answerMessageBoxes) answerer.emplace();
    const bool ran = RunPair(plugins, settings, input, result, error);
    if (answerer) result->messageBoxes = answerer->Answered();
    return ran;
}

RgbImage FilterAlone(BuiltinKind filter, const RgbImage& input) {
    Host host;
    host.AddFilter(BuiltinFilterTable(filter));
    HostFrame frame = FrameFromImage(input);
    host.RunChain(frame);
    return ImageFromFrame(frame);
}

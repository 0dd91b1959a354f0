#include "testhost/command/pair_run.h"

#include <optional>

#include "pair/range_state.h"
#include "pair/range_state_query.h"
#include "testhost/emulator/host.h"
#include "testhost/emulator/plugin_library.h"
#include "testhost/tools/file_paths.h"

namespace {
using namespace start_controls;

const char kStartLibraryName[] = "Velmora.auf";
const char kApplyLibraryName[] = "VelmoraExe.auf";

// Asks the start filter for its block the way the apply filter does, to learn whether a mask
// is in use and whether the frame was saved; the answer has no other effect on the run.
const RangeStateBlock* StartFilterBlock(HostedFilter* start) {
    if (!start->record.handleWindowMessage) return nullptr;
    RangeStateBlock* block = nullptr;
    start->record.handleWindowMessage(start->record.settingsWindow, kRangeStateQuery,
                                      reinterpret_cast<uintptr_t>(&block), 0, nullptr, &start->record);
    return block;
}

// With an empty maskPath the slot track goes to 0 and mask mode is switched off, whatever maskSlot
// holds.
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
        const std::string path = AbsolutePath(settings.maskPath);
        start->store->Save(SlotKey(kSlotNameKeyFormat, settings.maskSlot), FileNameOf(path));
        start->store->Save(SlotKey(kSlotPathKeyFormat, settings.maskSlot), path);
    }
    host.InitAll();
    ApplySettings(host, start, settings);
    const RangeStateBlock* block = StartFilterBlock(start);
    result->maskInUse = block && block->mask != nullptr;

    HostFrame frame = FrameFromImage(input, settings.strideExtra);
    const std::vector<int32_t> results = host.RunChain(frame);
    // With the preview off the start filter saves every frame (word 9); without that copy the
    // apply filter leaves the frame as the filters made it.
    result->frameSaved = settings.preview || (block && block->snapshot != nullptr);
    host.ExitAll();
    // The apply filter answers 0 while it has not bound the start filter.
    if (results.empty() || results.back() == 0)
        return *error = "the apply filter did not find the start filter in the chain", false;
    result->picture = ImageFromFrame(frame);
    return true;
}
}  // namespace

// Both libraries must lie in the same folder: one that holds a single library is passed over and
// listed as tried. On failure paths is left as it was.
bool FindPlugins(const std::vector<std::string>& folders, PluginPaths* paths, std::string* error) {
    std::string tried;
    for (const std::string& folder : folders) {
        const PluginPaths candidate{JoinPath(folder, kStartLibraryName), JoinPath(folder, kApplyLibraryName)};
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

bool ReadStartTrackRanges(const std::string& startLibrary, StartTrackRanges* ranges, std::string* error) {
    PluginLibrary library;
    if (!OpenPluginLibrary(startLibrary, &library))
        return *error = "cannot load the start filter from " + startLibrary, false;
    const FilterTable* table = library.getFilterTable();
    const bool complete =
        table && table->trackCount >= kTrackCount && table->trackLowerBounds && table->trackUpperBounds;
    // Having complete in the loop condition keeps a missing table or bounds array from being read
    // and leaves ranges untouched.
    for (int i = 0; complete && i < kTrackCount; ++i)
        (*ranges)[size_t(i)] = {table->trackLowerBounds[i], table->trackUpperBounds[i]};
    // The table came from the library, so its bounds are copied out above, before the library is
    // closed.
    ClosePluginLibrary(&library);
    if (!complete) *error = "the start filter in " + startLibrary + " lacks the region's tracks";
    return complete;
}

bool RunPairOnce(const PluginPaths& plugins, const PairSettings& settings, const RgbImage& input, PairResult* result,
                 std::string* error) {
    // Unattended, a box would wait for ever for its click: answered from the start.
    std::optional<MessageBoxAnswerer> answerer;
    if (settings.answerMessageBoxes) answerer.emplace();
    const bool ran = RunPair(plugins, settings, input, result, error);
    // Filled in after a failed run too, so the caller can show what the plug-ins said before it.
    if (answerer) result->messageBoxes = answerer->Answered();
    return ran;
}

// Needs no InitAll or ExitAll: a built-in filter's table carries no callback but processFrame.
RgbImage FilterAlone(BuiltinKind filter, const RgbImage& input) {
    Host host;
    host.AddFilter(BuiltinFilterTable(filter));
    HostFrame frame = FrameFromImage(input);
    host.RunChain(frame);
    return ImageFromFrame(frame);
}

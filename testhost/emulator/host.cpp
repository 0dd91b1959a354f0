/*
 * Hosts filters by copying each one's table into a HostedFilter record and making every callback
 * through that copy. Adopt completes the record with value arrays, the services pointer and a
 * settings window; loading does not run initFilter, so the caller follows with InitFilter or
 * InitAll. The service functions receive just a record or an index and reach the host through
 * gCurrentHost. order_ gives the chain's sequence, while owned_ keeps the filters alive.
 */
#include "testhost/emulator/host.h"

#include <cstring>

#include "testhost/emulator/colour_conversion.h"
#include "testhost/emulator/file_paths.h"
#include "testhost/emulator/settings_window.h"

namespace {
// The host that the service functions answer for. The most recently constructed Host takes this
// place, and its destructor clears it only if it still holds it.
Host* gCurrentHost = nullptr;

// Matches by address: a filter has to pass the record it received in its callbacks, since a
// pointer to its own static table finds nothing.
HostedFilter* FilterOf(FilterTable* record) { return gCurrentHost ? gCurrentHost->Find(record) : nullptr; }

int32_t HOST_CALL RedrawSettingsWindow(FilterTable* record) {
    if (HostedFilter* filter = FilterOf(record)) {
        ++filter->redrawCount;
        RefreshSettingsWindow(filter);
    }
    return 1;
}

int32_t HOST_CALL IsFilterActive(FilterTable* record) {
    HostedFilter* filter = FilterOf(record);
    return filter && filter->active ? 1 : 0;
}

// Fills the buffer in either case; the result tells a stored value (1, even if empty) from the
// default text (0). A null default becomes an empty string.
int32_t HOST_CALL LoadIniString(FilterTable* record, const char* key, char* buffer, const char* defaultText) {
    HostedFilter* filter = FilterOf(record);
    std::string value;
    bool found = filter && filter->store && key && filter->store->Load(key, &value);
    if (!found) value = defaultText ? defaultText : "";
    // The caller's buffer holds kIniValueBufferSize bytes: longer values are cut.
    size_t length = std::min(value.size(), size_t(kIniValueBufferSize - 1));
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return found ? 1 : 0;
}

// A null value is stored as an empty string. Without a known filter, a store or a key, nothing is
// saved and the result is 0.
int32_t HOST_CALL SaveIniString(FilterTable* record, const char* key, const char* value) {
    HostedFilter* filter = FilterOf(record);
    if (!filter || !filter->store || !key) return 0;
    filter->store->Save(key, value ? value : "");
    return 1;
}

// The index is a position in the chain, so unloading a filter shifts those after it down by one.
// Null marks the end of the list.
FilterTable* HOST_CALL GetFilterByIndex(int32_t index) {
    if (!gCurrentHost || index < 0) return nullptr;
    auto& filters = gCurrentHost->Filters();
    if (size_t(index) >= filters.size()) return nullptr;
    return &filters[size_t(index)]->record;
}

// An empty result makes SettingsStore keep its values in memory. Folder "cfg" and name "blur.dll"
// give "cfg/blur.dll.ini".
std::string StoreFileName(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty()) return "";
    return folder + "/" + name + ".ini";
}

}  // namespace

// The buffer is sized by the maximum dimensions, not the current ones, so a row step is maxWidth
// and the visible size can grow up to the maximum without reallocation.
HostFrame::HostFrame(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight)
    : pixels(size_t(maxWidth) * size_t(maxHeight)) {
    info.editBuffer = pixels.data();
    info.width = width;
    info.height = height;
    info.maxWidth = maxWidth;
    info.maxHeight = maxHeight;
}

// Adopt stores the address of services_ in each record, so the Host has to stay at one address for
// as long as its filters live.
Host::Host(std::string settingsFolder) : settingsFolder_(std::move(settingsFolder)) {
    services_.redrawSettingsWindow = RedrawSettingsWindow;
    services_.isFilterActive = IsFilterActive;
    services_.convertRgbToYc = ConvertRgbArrayToYc;
    services_.convertYcToRgb = ConvertYcArrayToRgb;
    services_.loadIniString = LoadIniString;
    services_.saveIniString = SaveIniString;
    services_.getFilterByIndex = GetFilterByIndex;
    gCurrentHost = this;
}

// Unloads from the back of the chain without calling exitFilter; a caller that wants those
// callbacks runs ExitAll first.
Host::~Host() {
    while (!order_.empty()) Unload(order_.back(), false);
    if (gCurrentHost == this) gCurrentHost = nullptr;
}

HostedFilter* Host::Find(const FilterTable* record) const {
    for (HostedFilter* filter : order_)
        if (&filter->record == record) return filter;
    return nullptr;
}

// Takes ownership and completes the record. The window comes last because it reads the finished
// record, and the filter is already in order_ by then, so a service call made from a window
// message can find it.
HostedFilter* Host::Adopt(std::unique_ptr<HostedFilter> filter, const FilterTable& table) {
    filter->record = table;
    // A negative count is treated as zero, giving an empty array and a null pointer in the record.
    filter->trackValues.assign(size_t(std::max(table.trackCount, 0)), 0);
    for (int32_t i = 0; i < table.trackCount; ++i)
        filter->trackValues[size_t(i)] = table.trackInitialValues ? table.trackInitialValues[i] : 0;
    filter->checkValues.assign(size_t(std::max(table.checkCount, 0)), 0);
    for (int32_t i = 0; i < table.checkCount; ++i)
        filter->checkValues[size_t(i)] = table.checkInitialValues ? table.checkInitialValues[i] : 0;
    // The record holds raw pointers into these vectors, so they must not be resized while the
    // filter is hosted.
    filter->record.trackValues = filter->trackValues.empty() ? nullptr : filter->trackValues.data();
    filter->record.checkValues = filter->checkValues.empty() ? nullptr : filter->checkValues.data();
    filter->record.services = &services_;
    filter->record.moduleInstance = filter->library.handle;
    HostedFilter* raw = filter.get();
    owned_.push_back(std::move(filter));
    order_.push_back(raw);
    raw->record.settingsWindow = CreateSettingsWindow(this, raw);
    return raw;
}

// A library that opens but returns no table is closed again before the null return. The store is
// named after the file name alone, so the same file name in another folder shares its settings
// file.
HostedFilter* Host::LoadPlugin(const std::string& path) {
    auto filter = std::make_unique<HostedFilter>();
    if (!OpenPluginLibrary(path, &filter->library)) return nullptr;
    FilterTable* table = filter->library.getFilterTable();
    if (!table) {
        ClosePluginLibrary(&filter->library);
        return nullptr;
    }
    filter->libraryPath = path;
    filter->store = std::make_unique<SettingsStore>(StoreFileName(settingsFolder_, FileNameOf(path)));
    return Adopt(std::move(filter), *table);
}

// The library handle stays null, so moduleInstance is null too and closing the library later does
// nothing.
HostedFilter* Host::AddFilter(const FilterTable& table, const std::string& storeName) {
    auto filter = std::make_unique<HostedFilter>();
    filter->store = std::make_unique<SettingsStore>(StoreFileName(settingsFolder_, storeName));
    return Adopt(std::move(filter), table);
}

// exitFilter runs while the window and the code still exist, and the library is closed after the
// window because the window's procedure calls into it. Erasing from owned_ deletes the filter, so
// the caller's pointer is invalid afterwards.
void Host::Unload(HostedFilter* filter, bool callExit) {
    if (callExit && filter->record.exitFilter) filter->record.exitFilter(&filter->record);
    DestroySettingsWindow(filter);
    ClosePluginLibrary(&filter->library);
    for (auto it = order_.begin(); it != order_.end(); ++it) {
        if (*it != filter) continue;
        order_.erase(it);
        break;
    }
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
        if (it->get() != filter) continue;
        owned_.erase(it);
        break;
    }
}

// Keeps the HostedFilter at its address, so pointers to it and to its record stay valid.
// whileClosed runs with no library open and must not call the filter.
bool Host::Reload(HostedFilter* filter, void (*whileClosed)(void* context), void* context) {
    if (filter->record.exitFilter) filter->record.exitFilter(&filter->record);
    ClosePluginLibrary(&filter->library);
    if (whileClosed) whileClosed(context);
    if (!OpenPluginLibrary(filter->libraryPath, &filter->library)) return false;
    FilterTable* table = filter->library.getFilterTable();
    if (!table) return false;
    // Function pointers and static arrays come from the new table, while the fields the host owns
    // are carried over. Current track and check values therefore survive, and the table's initial
    // values are not applied again.
    FilterTable record = *table;
    record.trackValues = filter->record.trackValues;
    record.checkValues = filter->record.checkValues;
    record.services = filter->record.services;
    record.settingsWindow = filter->record.settingsWindow;
    record.moduleInstance = filter->library.handle;
    filter->record = record;
    InitFilter(filter);
    return true;
}

void Host::InitFilter(HostedFilter* filter) {
    if (filter->record.initFilter) filter->record.initFilter(&filter->record);
}

void Host::InitAll() {
    // Loops over a copy, so a callback that adds to or reorders the list does not invalidate the
    // iteration.
    for (HostedFilter* filter : std::vector<HostedFilter*>(order_)) InitFilter(filter);
}

void Host::ExitAll() {
    for (HostedFilter* filter : std::vector<HostedFilter*>(order_))
        if (filter->record.exitFilter) filter->record.exitFilter(&filter->record);
}

// An index out of range is ignored. The window is refreshed before updateSettings runs, so it
// already shows the stored value when the filter is told.
void Host::SetTrack(HostedFilter* filter, int index, int32_t value, bool notify) {
    const FilterTable& table = filter->record;
    if (index < 0 || index >= table.trackCount) return;
    // The host keeps values within the table's bounds.
    int32_t low = table.trackLowerBounds ? table.trackLowerBounds[index] : 0;
    // Without upper bounds the value is its own limit, so just the lower bound acts. With bounds 0
    // and 100, a value of 130 is stored as 100.
    int32_t high = table.trackUpperBounds ? table.trackUpperBounds[index] : value;
    filter->trackValues[size_t(index)] = std::max(low, std::min(high, value));
    RefreshSettingsWindow(filter);
    if (notify) UpdateSettings(filter);
}

void Host::SetCheck(HostedFilter* filter, int index, int32_t value, bool notify) {
    if (index < 0 || index >= filter->record.checkCount) return;
    filter->checkValues[size_t(index)] = value ? 1 : 0;
    RefreshSettingsWindow(filter);
    if (notify) UpdateSettings(filter);
}

void Host::UpdateSettings(HostedFilter* filter) {
    if (filter->record.updateSettings) filter->record.updateSettings(&filter->record);
}

int32_t Host::ProcessFrame(HostedFilter* filter, HostFrame& frame) {
    // A copied HostFrame carries the source's editBuffer pointer; setting it here makes the filter
    // work on this frame's own pixels.
    frame.info.editBuffer = frame.pixels.data();
    // A filter without processFrame counts as successful and leaves the frame as it is.
    if (!filter->record.processFrame) return 1;
    return filter->record.processFrame(&filter->record, &frame.info);
}

// The filters work in turn on the same frame, and a result of 0 does not stop the chain. Inactive
// filters add no entry: with the second of three switched off there are two results, and
// results[1] belongs to the third.
std::vector<int32_t> Host::RunChain(HostFrame& frame) {
    std::vector<int32_t> results;
    for (HostedFilter* filter : std::vector<HostedFilter*>(order_)) {
        if (!filter->active) continue;
        results.push_back(ProcessFrame(filter, frame));
    }
    return results;
}

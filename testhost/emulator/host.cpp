/*
 * Runs filters as a host program would: it copies each filter's table into a record of its own,
 * gives it values, a store and a window, and calls the record's callbacks. Calls back from a
 * filter arrive at plain functions without a host argument, so each live host holds an entry in a
 * global array and gets service functions compiled for that entry. These look up the host, then
 * the filter by its record's address. The order list decides both the chain's sequence and the
 * indexes filters see, while the owning list keeps the objects alive.
 */
#include "testhost/emulator/host.h"

#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "testhost/emulator/colour_conversion.h"
#include "testhost/emulator/file_names.h"
#include "testhost/emulator/settings_window.h"

namespace {
// The hosts alive, each in the entry it took when it was made. The services are one set of
// functions per entry, and each host's table holds its own entry's: GetFilterByIndex gets no
// record to tell its host by, and a record the plug-ins hand back may be one the host has
// dropped already (the apply filter keeps the start filter's), so it is compared, never read.
std::array<std::atomic<Host*>, kMostHostsAlive> gHostsAlive{};

// The compare-and-exchange claims an empty entry in one step, so two hosts made on different
// threads cannot both get it. A failed exchange overwrites its expected value with the occupant,
// which is why that variable starts afresh on each round.
int TakeEntry(Host* host) {
    for (int slot = 0; slot < kMostHostsAlive; ++slot) {
        Host* free = nullptr;
        if (gHostsAlive[size_t(slot)].compare_exchange_strong(free, host)) return slot;
    }
    throw std::length_error("more than " + std::to_string(kMostHostsAlive) + " hosts alive at once");
}

// Null when the entry has no host or the host does not know the record, so the services that use
// it must handle null.
template <int Slot>
HostedFilter* FilterOf(FilterTable* record) {
    Host* host = gHostsAlive[Slot].load();
    return host ? host->Find(record) : nullptr;
}

template <int Slot>
int32_t HOST_CALL RedrawSettingsWindow(FilterTable* record) {
    if (HostedFilter* filter = FilterOf<Slot>(record)) {
        ++filter->redrawCount;
        RefreshSettingsWindow(filter);
    }
    return 1;
}

template <int Slot>
int32_t HOST_CALL IsFilterActive(FilterTable* record) {
    HostedFilter* filter = FilterOf<Slot>(record);
    return filter && filter->active ? 1 : 0;
}

template <int Slot>
int32_t HOST_CALL LoadIniString(FilterTable* record, const char* key, char* buffer, const char* defaultText) {
    HostedFilter* filter = FilterOf<Slot>(record);
    std::string value;
    // Without a known filter, a store or a key, the default is delivered just as for a missing
    // key. The return value tells the cases apart: 1 for a stored value, even an empty one, and 0
    // for the default.
    bool found = filter && filter->store && key && filter->store->Load(key, &value);
    if (!found) value = defaultText ? defaultText : "";
    // The caller's buffer holds kIniValueBufferSize bytes: longer values are cut.
    size_t length = std::min(value.size(), size_t(kIniValueBufferSize - 1));
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return found ? 1 : 0;
}

template <int Slot>
int32_t HOST_CALL SaveIniString(FilterTable* record, const char* key, const char* value) {
    HostedFilter* filter = FilterOf<Slot>(record);
    if (!filter || !filter->store || !key) return 0;
    // A null value is stored as an empty string, so a later load finds the key.
    filter->store->Save(key, value ? value : "");
    return 1;
}

template <int Slot>
FilterTable* HOST_CALL GetFilterByIndex(int32_t index) {
    Host* host = gHostsAlive[Slot].load();
    if (!host || index < 0) return nullptr;
    auto& filters = host->Filters();
    if (size_t(index) >= filters.size()) return nullptr;
    // The address stays the same while the filter is loaded, because each HostedFilter is its own
    // heap object. The index does not: unloading an earlier filter moves the later ones down by
    // one.
    return &filters[size_t(index)]->record;
}

// The services of one entry; the colour conversions need no host.
template <int Slot>
HostServices ServicesOfEntry() {
    HostServices services{};
    services.redrawSettingsWindow = RedrawSettingsWindow<Slot>;
    services.isFilterActive = IsFilterActive<Slot>;
    services.convertRgbToYc = ConvertRgbArrayToYc;
    services.convertYcToRgb = ConvertYcArrayToRgb;
    services.loadIniString = LoadIniString<Slot>;
    services.saveIniString = SaveIniString<Slot>;
    services.getFilterByIndex = GetFilterByIndex<Slot>;
    return services;
}

// Makes a run-time slot choose among functions fixed at compile time: the pack expands to one
// maker per entry, and the slot indexes that table. The sequence must therefore cover every slot
// that TakeEntry can return.
template <int... Slots>
HostServices ServicesOf(int slot, std::integer_sequence<int, Slots...>) {
    using Make = HostServices (*)();
    static constexpr Make kMakers[] = {ServicesOfEntry<Slots>...};
    return kMakers[slot]();
}

// An empty result means a store without a file, which keeps its values in memory. Folder "cfg" and
// name "blur.dll" give "cfg/blur.dll.ini".
std::string StoreFileName(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty()) return "";
    return folder + "/" + name + ".ini";
}

}  // namespace

HostFrame::HostFrame(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight)
    : pixels(size_t(maxWidth) * size_t(maxHeight)) {
    info.editBuffer = pixels.data();
    info.width = width;
    info.height = height;
    info.maxWidth = maxWidth;
    info.maxHeight = maxHeight;
}

Host::Host(std::string settingsFolder) : settingsFolder_(std::move(settingsFolder)) {
    slot_ = TakeEntry(this);
    services_ = ServicesOf(slot_, std::make_integer_sequence<int, kMostHostsAlive>());
}

// Filters go in reverse order of loading and without their exit callback; a caller that wants
// those runs ExitAll first.
Host::~Host() {
    while (!order_.empty()) Unload(order_.back(), false);
    // Cleared last, so that a service called while the filters are being taken down still finds
    // this host.
    gHostsAlive[size_t(slot_)].store(nullptr);
}

HostedFilter* Host::Find(const FilterTable* record) const {
    for (HostedFilter* filter : order_)
        if (&filter->record == record) return filter;
    return nullptr;
}

HostedFilter* Host::Adopt(std::unique_ptr<HostedFilter> filter, const FilterTable& table) {
    filter->record = table;
    // A negative count gives an empty array, and the loops then do not run. Missing initial values
    // count as 0.
    filter->trackValues.assign(size_t(std::max(table.trackCount, 0)), 0);
    for (int32_t i = 0; i < table.trackCount; ++i)
        filter->trackValues[size_t(i)] = table.trackInitialValues ? table.trackInitialValues[i] : 0;
    filter->checkValues.assign(size_t(std::max(table.checkCount, 0)), 0);
    for (int32_t i = 0; i < table.checkCount; ++i)
        filter->checkValues[size_t(i)] = table.checkInitialValues ? table.checkInitialValues[i] : 0;
    // The record points into the host's own vectors, so a value set there is seen by the filter at
    // once. Resizing either vector could leave these pointers dangling.
    filter->record.trackValues = filter->trackValues.empty() ? nullptr : filter->trackValues.data();
    filter->record.checkValues = filter->checkValues.empty() ? nullptr : filter->checkValues.data();
    filter->record.services = &services_;
    filter->record.moduleInstance = filter->library.handle;
    HostedFilter* raw = filter.get();
    owned_.push_back(std::move(filter));
    order_.push_back(raw);
    // Comes last because the window's height is worked out from the finished record, and because
    // the services can find the filter only once it is in order_.
    raw->record.settingsWindow = CreateSettingsWindow(this, raw);
    return raw;
}

HostedFilter* Host::LoadPlugin(const std::string& path) {
    auto filter = std::make_unique<HostedFilter>();
    if (!OpenPluginLibrary(path, &filter->library)) return nullptr;
    FilterTable* table = filter->library.getFilterTable();
    if (!table) {
        // PluginLibrary is a plain struct without a destructor, so the handle must be closed by
        // hand on this way out.
        ClosePluginLibrary(&filter->library);
        return nullptr;
    }
    filter->libraryPath = path;
    filter->store = std::make_unique<SettingsStore>(StoreFileName(settingsFolder_, FileNameOf(path)));
    return Adopt(std::move(filter), *table);
}

HostedFilter* Host::AddFilter(const FilterTable& table, const std::string& storeName) {
    auto filter = std::make_unique<HostedFilter>();
    filter->store = std::make_unique<SettingsStore>(StoreFileName(settingsFolder_, storeName));
    return Adopt(std::move(filter), table);
}

// The window goes before the library because its procedure forwards messages to the filter's code.
// The filter pointer is invalid once this returns.
void Host::Unload(HostedFilter* filter, bool callExit) {
    if (callExit && filter->record.exitFilter) filter->record.exitFilter(&filter->record);
    DestroySettingsWindow(filter);
    ClosePluginLibrary(&filter->library);
    // The plain pointer leaves the chain first; erasing from owned_ then destroys the object.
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

bool Host::Reload(HostedFilter* filter, void (*whileClosed)(void* context), void* context) {
    if (filter->record.exitFilter) filter->record.exitFilter(&filter->record);
    ClosePluginLibrary(&filter->library);
    if (whileClosed) whileClosed(context);
    if (!OpenPluginLibrary(filter->libraryPath, &filter->library)) return false;
    FilterTable* table = filter->library.getFilterTable();
    if (!table) return false;
    FilterTable record = *table;
    // The fresh table knows nothing of the host, so these fields are carried over. The user's
    // current values survive the reload in place of the table's initial ones. The arrays keep the
    // sizes Adopt gave them, so the reopened table must not ask for more tracks or checks.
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
    // Walks a copy of the list, so a callback that adds a filter does not upset the loop. ExitAll
    // and RunChain do the same.
    for (HostedFilter* filter : std::vector<HostedFilter*>(order_)) InitFilter(filter);
}

void Host::ExitAll() {
    for (HostedFilter* filter : std::vector<HostedFilter*>(order_))
        if (filter->record.exitFilter) filter->record.exitFilter(&filter->record);
}

void Host::SetTrack(HostedFilter* filter, int index, int32_t value, bool notify) {
    const FilterTable& table = filter->record;
    if (index < 0 || index >= table.trackCount) return;
    // The host keeps values within the table's bounds.
    int32_t low = table.trackLowerBounds ? table.trackLowerBounds[index] : 0;
    // Without upper bounds the value is its own limit, and only the lower bound acts.
    int32_t high = table.trackUpperBounds ? table.trackUpperBounds[index] : value;
    // With bounds 0 to 100, 130 becomes 100 and -5 becomes 0. The value is stored before the
    // callback, which reads it through the record.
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
    // Set again for each call, since a copied or moved HostFrame can carry a pointer into another
    // frame's pixels, and a filter may have changed it.
    frame.info.editBuffer = frame.pixels.data();
    // A filter without this callback reports 1 and leaves the frame as it is.
    if (!filter->record.processFrame) return 1;
    return filter->record.processFrame(&filter->record, &frame.info);
}

std::vector<int32_t> Host::RunChain(HostFrame& frame) {
    std::vector<int32_t> results;
    for (HostedFilter* filter : std::vector<HostedFilter*>(order_)) {
        // Inactive filters add no result, so results line up with the active filters and not with
        // positions in Filters().
        if (!filter->active) continue;
        results.push_back(ProcessFrame(filter, frame));
    }
    return results;
}

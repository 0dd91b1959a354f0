// Our host: loads filter libraries, keeps one record, settings store and
// settings window per filter, offers the host services, and runs the chain.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "testhost/emulator/plugin_library.h"
#include "testhost/emulator/settings_store.h"

struct HostedFilter {
    FilterTable record{};  // what the callbacks receive
    std::vector<int32_t> trackValues;
    std::vector<int32_t> checkValues;
    bool active = true;
    std::unique_ptr<SettingsStore> store;
    PluginLibrary library{};
    std::string libraryPath;
    int redrawCount = 0;
    void* windowState = nullptr;  // the settings window's controls
};

// The frame the host passes down the chain: maxHeight rows of maxWidth pixels.
struct HostFrame {
    std::vector<PixelYc> pixels;
    FrameInfo info{};

    HostFrame(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight);
    PixelYc& At(int32_t row, int32_t column) { return pixels[size_t(row) * info.maxWidth + column]; }
    const PixelYc& At(int32_t row, int32_t column) const { return pixels[size_t(row) * info.maxWidth + column]; }
};

// How many hosts may be alive at once in one process: each serves its own filters through
// service functions of its own entry.
constexpr int kMostHostsAlive = 32;

class Host {
public:
    // settingsFolder: where each loaded filter's settings file lives ("" keeps them in memory).
    // Throws std::length_error when kMostHostsAlive hosts are alive already.
    explicit Host(std::string settingsFolder = "");
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads a library, copies its table and gives it a settings window; null on failure.
    HostedFilter* LoadPlugin(const std::string& path);
    // A filter without a library, e.g. one of the host's own (its table is copied).
    HostedFilter* AddFilter(const FilterTable& table, const std::string& storeName = "");
    // ExitFilter (when asked), then the window, then the library.
    void Unload(HostedFilter* filter, bool callExit = true);
    // ExitFilter, the library closed and opened again into the same record,
    // window and settings store, then InitFilter. False when it cannot be opened.
    bool Reload(HostedFilter* filter, void (*whileClosed)(void* context) = nullptr, void* context = nullptr);

    void InitFilter(HostedFilter* filter);
    void InitAll();
    void ExitAll();

    // Change a value the way the settings window does: then UpdateSettings.
    void SetTrack(HostedFilter* filter, int index, int32_t value, bool notify = true);
    void SetCheck(HostedFilter* filter, int index, int32_t value, bool notify = true);
    void UpdateSettings(HostedFilter* filter);
    void SetActive(HostedFilter* filter, bool active) { filter->active = active; }

    // ProcessFrame of each active filter, in list order; the results in order.
    std::vector<int32_t> RunChain(HostFrame& frame);
    int32_t ProcessFrame(HostedFilter* filter, HostFrame& frame);

    // The list that GetFilterByIndex walks, which is also the chain's order.
    std::vector<HostedFilter*>& Filters() { return order_; }
    HostedFilter* Find(const FilterTable* record) const;
    HostServices& Services() { return services_; }

private:
    HostedFilter* Adopt(std::unique_ptr<HostedFilter> filter, const FilterTable& table);

    std::string settingsFolder_;
    // Every record of this host points here: its entry's services, which serve this host alone.
    HostServices services_{};
    int slot_ = -1;  // this host's entry among the hosts alive
    std::vector<std::unique_ptr<HostedFilter>> owned_;
    std::vector<HostedFilter*> order_;
};

// One filter's settings store: string values by key, kept in the order first
// written, optionally backed by a file so that they survive a restart.
#pragma once

#include <string>
#include <utility>
#include <vector>

class SettingsStore {
public:
    SettingsStore() = default;
    // Reads the file if it exists; every later save writes it through.
    explicit SettingsStore(std::string backingFile);

    bool Load(const std::string& key, std::string* value) const;
    void Save(const std::string& key, const std::string& value);

    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }
    // Every save, in order, since the store was made or the log cleared.
    const std::vector<std::pair<std::string, std::string>>& SaveLog() const { return saveLog_; }
    void ClearSaveLog() { saveLog_.clear(); }

private:
    void WriteFile() const;

    std::string backingFile_;
    std::vector<std::pair<std::string, std::string>> entries_;
    std::vector<std::pair<std::string, std::string>> saveLog_;
};

#include "testhost/emulator/settings_store.h"

#include <cstdio>
#include <fstream>

namespace {
// One "key=value" line each; '%', CR and LF are written as %25, %0D and %0A.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '\r' || c == '\n' || c == '=') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A '%' not followed by two hex digits stands for itself: a hand-edited file never stops the host.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
}  // namespace

SettingsStore::SettingsStore(std::string backingFile) : backingFile_(std::move(backingFile)) {
    std::ifstream file(backingFile_, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        // A file edited on Windows ends its lines in CR LF; the CR belongs to no value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        entries_.emplace_back(Unescape(line.substr(0, equals)), Unescape(line.substr(equals + 1)));
    }
}

bool SettingsStore::Load(const std::string& key, std::string* value) const {
    for (const auto& entry : entries_) {
        if (entry.first != key) continue;
        *value = entry.second;
        return true;
    }
    return false;
}

void SettingsStore::Save(const std::string& key, const std::string& value) {
    saveLog_.emplace_back(key, value);
    bool found = false;
    for (auto& entry : entries_) {
        if (entry.first != key) continue;
        entry.second = value;
        found = true;
        break;
    }
    if (!found) entries_.emplace_back(key, value);
    WriteFile();
}

void SettingsStore::WriteFile() const {
    if (backingFile_.empty()) return;
    std::ofstream file(backingFile_, std::ios::binary | std::ios::trunc);
    for (const auto& entry : entries_) file << Escape(entry.first) << '=' << Escape(entry.second) << '\n';
}

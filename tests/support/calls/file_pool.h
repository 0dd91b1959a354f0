// The files the slots name, as they stand on disk through a run: pictures of random
// depth and size, files that are no usable BMP, a folder, a file that is gone; each
// replaced, grown, spoilt, deleted or made a folder while a slot holds it. Beside them
// the settings store's entries and the damage a settings file may carry.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/calls/random_draws.h"

// A file of the pool as it stands on disk; Bad ones are files that exist but are no usable BMP.
enum class FileKind { Missing, Folder, Good, Bad };
const char* KindName(FileKind kind);

struct PoolFile {
    std::string name, path;
    FileKind kind = FileKind::Missing;
    std::vector<uint8_t> bytes;        // on disk while Good or Bad
    std::set<uint64_t> usableDigests;  // of every usable version ever written here
};

// The start filter's settings file: keys and values in the order written.
using StoreEntries = std::vector<std::pair<std::string, std::string>>;

constexpr int32_t kCaseSlots = 13;  // slots 0 to 12 start with the pool's cases; track 4 visits the rest too

class FilePool {
public:
    using Report = std::function<void(const std::string&)>;
    // The files in folder, written from random; trace and fault tell what happened.
    FilePool(const std::string& folder, Random& random, Report trace, Report fault);

    // Ten files: five usable pictures, two that are no BMP, a folder, one never written; and the
    // store's entries for slots 0 to 12, each a case of its own.
    void Prepare(StoreEntries& entries);

    const std::vector<PoolFile>& Files() const { return files_; }
    const PoolFile* Find(const std::string& path) const;
    FileKind KindAt(const std::string& path) const;
    bool Exists(const std::string& path) const { return KindAt(path) != FileKind::Missing; }
    // A file of the pool, a usable one when asked and there is one.
    const PoolFile& Pick(bool usable);

    // The file at heldPath half the time when one is given, else any: replaced, grown, emptied of
    // sense, deleted or turned into a folder.
    void Change(const std::string& heldPath);
    // The file at path replaced by bytes that are no usable BMP; false when the pool has none there.
    bool Spoil(const std::string& path);

    // Damage a settings file may carry: empty or overlong values, a name without a path or its key,
    // paths to nothing or to a folder, the older keys, keys no slot has.
    void DamageStore(StoreEntries& entries);

private:
    PoolFile* FindFile(const std::string& path);
    void Clear(PoolFile& file);
    void WriteUsable(PoolFile& file, const std::vector<uint8_t>& bytes);
    void WriteUnusable(PoolFile& file);
    void MakeFolder(PoolFile& file);

    std::string folder_;
    Random& random_;
    Report trace_, fault_;
    std::vector<PoolFile> files_;
};

void SetEntry(StoreEntries& entries, const std::string& key, const std::string& value);
void RemoveEntry(StoreEntries& entries, const std::string& key);

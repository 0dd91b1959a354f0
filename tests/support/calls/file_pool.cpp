/*
 * Keeps a fixed set of files in one folder, with a record of what was last written to each, and
 * edits settings entries that name them. Prepare builds the records once and must run before a
 * file is picked, changed or used for store damage, because those calls index into the list. Each
 * rewrite clears the path and its record first, and sets the new kind only when the disk write
 * succeeded, so lookups answer from the records without touching the disk. Contents and choices
 * come from the shared random source, so the order of draws is part of a run's result.
 */
#include "tests/support/calls/file_pool.h"

#include <algorithm>
#include <filesystem>

#include "pair/start_controls.h"
#include "start/bitmap_slots.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/calls/call_report.h"
#include "tests/support/whole_state.h"

using namespace start_controls;

const char* KindName(FileKind kind) {
    switch (kind) {
        case FileKind::Missing: return "missing";
        case FileKind::Folder: return "a folder";
        case FileKind::Good: return "usable";
        case FileKind::Bad: return "unusable";
    }
    return "";
}

// Overwrites the first match in place, so a changed key keeps its position in the store and a new
// one goes to the end.
void SetEntry(StoreEntries& entries, const std::string& key, const std::string& value) {
    for (auto& entry : entries)
        if (entry.first == key) return void(entry.second = value);
    entries.emplace_back(key, value);
}

// A removed key is not the same as an empty value: LoadSlotsModel empties the name when the path
// key is absent, but keeps it when the path is merely empty.
void RemoveEntry(StoreEntries& entries, const std::string& key) {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; }),
                  entries.end());
}

namespace {
// A picture of random size and colours; depth 0 draws one too.
BmpPicture RandomPicture(Random& random, uint16_t depth = 0) {
    static const uint16_t kDepths[] = {1, 4, 8, 24, 32};
    if (depth == 0) depth = kDepths[random.Below(5)];
    // Neither side can be 0, so there is always a last row for UnusableBytes to cut into.
    const int32_t width = 1 + random.Below(40), rows = 1 + random.Below(30);
    std::vector<uint32_t> palette;
    // A full palette: 2 entries at depth 1, 256 at depth 8. Above 8 it stays 0, and the pixel loop
    // then never divides by it.
    const uint32_t entries = depth <= 8 ? 1u << depth : 0;
    for (uint32_t i = 0; i < entries; ++i) palette.push_back(random.Next() & 0xFFFFFF);
    std::vector<std::vector<uint32_t>> pixels(size_t(rows), std::vector<uint32_t>(size_t(width), 0));
    // Up to depth 8 a pixel is a palette index, so the remainder keeps it below the entry count;
    // depth 24 keeps three bytes and depth 32 all four.
    for (auto& row : pixels)
        for (uint32_t& value : row)
            value = depth <= 8 ? random.Next() % entries : depth == 24 ? random.Next() & 0xFFFFFF : random.Next();
    BmpPicture picture = Picture(depth, width, std::move(pixels), std::move(palette));
    picture.storeTopRowFirst = random.Chance(20);
    return picture;
}

// A file that exists but is no usable BMP: text, a picture cut inside its headers or rows, nothing, or a bare magic.
std::vector<uint8_t> UnusableBytes(Random& random) {
    switch (random.Below(4)) {
        case 0: {
            const std::string text = "not a bitmap at all";
            return std::vector<uint8_t>(text.begin(), text.end());
        }
        case 1: {
            const BmpPicture picture = RandomPicture(random);
            std::vector<uint8_t> bytes = MakeBmp(picture);
            // At least one byte of the last row's pixels goes, whatever the padding.
            const size_t keepAtMost = bytes.size() - BmpRowBytes(picture.bitCount, picture.width) - 1;
            // The + 1 makes keepAtMost itself a possible length: with 60, between 0 and 60 bytes
            // stay.
            bytes.resize(size_t(random.Below(int32_t(keepAtMost) + 1)));
            return bytes;
        }
        case 2: return {};
        default: {
            // Twelve bytes end inside the 14-byte BMP file header, so the magic matches but the
            // header is incomplete.
            std::vector<uint8_t> bytes(12, 0);
            bytes[0] = 'B', bytes[1] = 'M';
            return bytes;
        }
    }
}
}  // namespace

FilePool::FilePool(const std::string& folder, Random& random, Report trace, Report fault)
    : folder_(folder), random_(random), trace_(std::move(trace)), fault_(std::move(fault)) {}

// Call it once per pool: the records are appended, so a second call would add ten more for the
// same paths, while Find would still return the first ones.
void FilePool::Prepare(StoreEntries& entries) {
    const char* names[] = {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp",
                           "g.bmp", "h.bmp", "gone.bmp", "folder.bmp"};
    for (const char* name : names) {
        PoolFile file;
        file.name = name;
        file.path = folder_ + "/" + name;
        files_.push_back(file);
    }
    // Indexed like names. The zeros at 3 and 4 are not read, as those files are written unusable;
    // the one at 7 lets RandomPicture draw the depth.
    const uint16_t depths[] = {24, 1, 8, 0, 0, 4, 32, 0};
    // Stops before index 8, so gone.bmp keeps the default kind Missing and nothing is written for
    // it.
    for (int i = 0; i < 8; ++i) {
        if (i == 3 || i == 4)
            WriteUnusable(files_[size_t(i)]);
        else
            WriteUsable(files_[size_t(i)], MakeBmp(RandomPicture(random_, depths[i])));
    }
    MakeFolder(files_[9]);
    // The cases the slots start with; the store's values as the editor's settings file holds them.
    auto slot = [&](int i, const std::string& name, const std::string& path) {
        SetEntry(entries, SlotKey(kSlotNameKeyFormat, i), name);
        SetEntry(entries, SlotKey(kSlotPathKeyFormat, i), path);
    };
    for (int i = 0; i < 3; ++i) slot(i, files_[size_t(i)].name, files_[size_t(i)].path);
    slot(3, "a-again.bmp", files_[0].path);  // two slots, one file
    slot(4, files_[3].name, files_[3].path);  // no BMP
    slot(5, files_[4].name, files_[4].path);  // cut short
    slot(6, files_[5].name, files_[5].path);
    slot(7, files_[9].name, files_[9].path);  // a folder
    slot(8, files_[8].name, files_[8].path);  // gone before the start
    // Slot 9 is given no entries here, so it stands for a slot with neither key.
    slot(10, "no-path.bmp", "");              // a name without a path
    slot(11, "", files_[6].path);             // a path without a name
    slot(12, std::string(5000, 'n') + ".bmp", files_[7].path);  // a name longer than the store keeps
}

// Compares the exact string, so another spelling of the same path is not found. The pointer stays
// valid until files_ grows, which only Prepare does.
const PoolFile* FilePool::Find(const std::string& path) const {
    for (const PoolFile& file : files_)
        if (file.path == path) return &file;
    return nullptr;
}

PoolFile* FilePool::FindFile(const std::string& path) { return const_cast<PoolFile*>(Find(path)); }

// A path outside the pool, such as never.bmp in the folder, counts as Missing.
FileKind FilePool::KindAt(const std::string& path) const {
    const PoolFile* file = Find(path);
    return file ? file->kind : FileKind::Missing;
}

const PoolFile& FilePool::Pick(bool usable) {
    std::vector<const PoolFile*> choices;
    for (const PoolFile& file : files_)
        if (!usable || file.kind == FileKind::Good) choices.push_back(&file);
    // With no usable file left the caller still gets one, of whatever kind the first file is now.
    if (choices.empty()) return files_.front();
    return *choices[size_t(random_.Below(int32_t(choices.size())))];
}

// remove_all takes a file, a folder or an absent path alike, so each writer can start here.
// usableDigests is kept on purpose: wasUsableAt must still recognise bytes read from an earlier
// usable version.
void FilePool::Clear(PoolFile& file) {
    std::error_code ignored;
    std::filesystem::remove_all(file.path, ignored);
    file.kind = FileKind::Missing;
    file.bytes.clear();
}

// bytes must not be the record's own file.bytes, since Clear empties that before the write.
void FilePool::WriteUsable(PoolFile& file, const std::vector<uint8_t>& bytes) {
    Clear(file);
    if (!WriteBytes(file.path, bytes)) return fault_("cannot write " + file.path);
    file.kind = FileKind::Good;
    file.bytes = bytes;
    file.usableDigests.insert(DigestOf(bytes.data(), bytes.size()));
}

// No digest is recorded, so wasUsableAt does not accept these bytes on their account.
void FilePool::WriteUnusable(PoolFile& file) {
    const std::vector<uint8_t> bytes = UnusableBytes(random_);
    Clear(file);
    if (!WriteBytes(file.path, bytes)) return fault_("cannot write " + file.path);
    file.kind = FileKind::Bad;
    file.bytes = bytes;
}

void FilePool::MakeFolder(PoolFile& file) {
    Clear(file);
    std::error_code error;
    // create_directory also returns false for a folder that already exists, so without the Clear
    // above, turning a folder into a folder would be reported as a fault.
    if (!std::filesystem::create_directory(file.path, error)) return fault_("cannot make the folder " + file.path);
    file.kind = FileKind::Folder;
}

void FilePool::Change(const std::string& heldPath) {
    PoolFile* file = nullptr;
    // With ten files, a held file of the pool is hit 55 times in 100: 50 here and a tenth of the
    // other 50 below. A path the pool does not know falls through to the random choice.
    if (!heldPath.empty() && random_.Chance(50)) file = FindFile(heldPath);
    if (!file) file = &files_[size_t(random_.Below(int32_t(files_.size())))];
    const char* what = "";
    // Growing needs a usable picture to start from, hence weight 0 for other kinds. A roll of 80
    // there becomes 10, then 0, passes the zero weight and lands on index 3, deleted.
    switch (file->kind == FileKind::Good ? random_.Weighted({35, 12, 25, 14, 14})
                                         : random_.Weighted({70, 10, 0, 10, 10})) {
        case 0: WriteUsable(*file, MakeBmp(RandomPicture(random_))), what = "replaced by another picture"; break;
        case 1: WriteUnusable(*file), what = "replaced by no usable BMP"; break;
        case 2: {
            std::vector<uint8_t> bytes = file->bytes;  // the same picture with bytes behind it
            for (int n = 1 + random_.Below(300); n > 0; --n) bytes.push_back(uint8_t(random_.Next()));
            WriteUsable(*file, bytes), what = "grown";
            break;
        }
        case 3: Clear(*file), what = "deleted"; break;
        case 4: MakeFolder(*file), what = "turned into a folder"; break;
    }
    trace_(Text(Shown(file->path), " ", what));
}

// A missing file or a folder of the pool becomes a Bad file too; an unknown path changes nothing
// and uses no draw.
bool FilePool::Spoil(const std::string& path) {
    PoolFile* file = FindFile(path);
    if (!file) return false;
    WriteUnusable(*file);
    trace_(Shown(file->path) + " replaced by no usable BMP");
    return true;
}

void FilePool::DamageStore(StoreEntries& entries) {
    for (int n = 1 + random_.Below(3); n > 0; --n) {
        // Favours slots 0 to 12, which Prepare gave their cases. Rounds may hit the same slot, and
        // then the later one builds on the earlier.
        const int slot = random_.Chance(80) ? random_.Below(kCaseSlots) : random_.Below(kSlotCount);
        const std::string nameKey = SlotKey(kSlotNameKeyFormat, slot), pathKey = SlotKey(kSlotPathKeyFormat, slot);
        const PoolFile& file = files_[size_t(random_.Below(int32_t(files_.size())))];
        const int kind = random_.Below(10);
        switch (kind) {
            case 0: SetEntry(entries, nameKey, ""); break;
            case 1: SetEntry(entries, pathKey, ""); break;
            case 2: RemoveEntry(entries, pathKey); break;
            // Without the name key LoadSlotsModel does not look at the path key, so the path left
            // behind has no effect.
            case 3: RemoveEntry(entries, nameKey); break;
            case 4: SetEntry(entries, nameKey, std::string(5000, '\x90') + "\xAF.bmp"); break;
            case 5: SetEntry(entries, pathKey, folder_ + "/" + std::string(5000, 'p') + ".bmp"); break;
            case 6: SetEntry(entries, pathKey, folder_ + "/never.bmp"); break;
            case 7:
                SetEntry(entries, nameKey, file.name);
                SetEntry(entries, pathKey, file.path);
                break;
            case 8:
                SetEntry(entries, kOlderSlotNameKey, file.name);
                SetEntry(entries, kOlderSlotPathKey, file.path);
                // LoadSlotsModel reads the older keys first and lets slot 0's own keys override
                // them, so the older values only show through once the newer name key is gone.
                if (random_.Chance(50)) {
                    RemoveEntry(entries, SlotKey(kSlotNameKeyFormat, 0));
                    RemoveEntry(entries, SlotKey(kSlotPathKeyFormat, 0));
                }
                break;
            default:
                SetEntry(entries, "BmpFileName101", file.name);
                SetEntry(entries, "BmpFilePath101", file.path);
                SetEntry(entries, "BmpFileName-1", file.name);
                SetEntry(entries, "BmpFileName05", file.name);
                break;
        }
        // Kinds 8 and 9 do not use the drawn slot, so for them the number in the trace says
        // nothing about what changed.
        trace_(Text("store damaged: slot ", slot, ", kind ", kind));
    }
}

#include "tests/support/soak_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "pair/start_controls.h"
#include "start/start_texts.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/emulator/colour_conversion.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/mask_model.h"
#include "tests/support/range_model.h"

namespace {
using namespace start_controls;

constexpr int32_t kTrackUpperBounds[kTrackCount] = {1024, 720, 1024, 720, 100};
constexpr int32_t kSoakSlots = 10;  // slots 0 to 9 hold the files below; track 4 also visits empty slot 100

class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    // 0 to n - 1 from the engine's raw output, so that every standard library draws the same values.
    int32_t Below(int32_t n) { return n <= 1 ? 0 : int32_t(engine_() % uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    int16_t Component() { return int16_t(uint16_t(engine_())); }

private:
    std::mt19937 engine_;
};

using Rows = std::vector<std::vector<uint32_t>>;

Rows MakeRows(int32_t width, int32_t rows, uint32_t (*pixelOf)(int32_t row, int32_t column)) {
    Rows out(size_t(rows), std::vector<uint32_t>(size_t(width), 0));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < width; ++c) out[size_t(r)][size_t(c)] = pixelOf(r, c);
    return out;
}

std::vector<uint32_t> GreyPalette(uint32_t entries) {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < entries; ++i) palette.push_back((i * 255 / (entries - 1)) * 0x010101);
    return palette;
}

enum class SlotKind { Loads, CutShort, DeletedBeforeStart, Empty };

struct SoakSlot {
    std::string name;  // also the file's name in the folder
    BmpPicture picture;
    SlotKind kind;
    int sharesPathOf = -1;  // another slot's file, under this slot's name
};

uint32_t Stripes(int32_t r, int32_t c) { return uint32_t((c / 3 + r) % 2); }
uint32_t Sixteen(int32_t r, int32_t c) { return uint32_t((r * 9 + c) % 16); }
uint32_t Ramp(int32_t r, int32_t c) { return uint32_t((r * 20 + c) % 256); }
uint32_t Scattered(int32_t r, int32_t c) { return uint32_t(r * 37 + c) * 2654435761u >> 8; }
uint32_t Shaded(int32_t r, int32_t c) { return uint32_t(r * 0x400000 + c * 0x3300); }
uint32_t Raw(int32_t r, int32_t c) { return uint32_t(r + c); }
uint32_t White(int32_t, int32_t) { return 0xFFFFFF; }

std::vector<SoakSlot> MakeSlots() {
    BmpPicture topDown = Picture(24, 5, MakeRows(5, 4, Shaded));
    topDown.storeTopRowFirst = true;
    return {
        {"stripes-1bit.bmp", Picture(1, 33, MakeRows(33, 5, Stripes), {0x000000, 0xFFFFFF}), SlotKind::Loads},
        {"grey-4bit.bmp", Picture(4, 9, MakeRows(9, 7, Sixteen), GreyPalette(16)), SlotKind::Loads},
        {"ramp-8bit.bmp", Picture(8, 20, MakeRows(20, 16, Ramp), GreyPalette(256)), SlotKind::Loads},
        {"colours-24bit.bmp", Picture(24, 37, MakeRows(37, 23, Scattered)), SlotKind::Loads},
        {"top-down-24bit.bmp", topDown, SlotKind::Loads},
        {"entry0-32bit.bmp", Picture(32, 6, MakeRows(6, 6, Raw), {0x406080}), SlotKind::Loads},
        {"same-as-slot-3.bmp", {}, SlotKind::Loads, 3},
        {"cut.bmp", Picture(24, 8, MakeRows(8, 8, White)), SlotKind::CutShort},
        {"gone.bmp", Picture(24, 2, MakeRows(2, 2, White)), SlotKind::DeletedBeforeStart},
        {"", {}, SlotKind::Empty},
    };
}

// What the start filter's settings should make of the slots, derived from the
// outcomes it promises (which file is held, which mask exists, whether mask mode
// holds), not from the order of its steps:
// - mask mode holds iff check box 2 was asked for, the slot has a name, the
//   slot's path is empty or its file loads, and a mask due finds memory;
// - a file is held iff mask mode holds and the slot's path is not empty: that
//   path's file, loaded afresh whenever the path differs from the held one;
// - a fresh file counts as built for 0 x 0, so a mask of W x H is due unless
//   W = H = 0; a held file is rebuilt only when W or H differ from its last build;
// - with an empty path nothing is loaded or built: the mask and its size stay;
// - the MaskBuffer grows to W x H only when that exceeds what it holds, a
//   reservation of 0 pixels gets none, and rectangle mode leaves none.
struct StartModel {
    struct Slot {
        std::string name, path;
        const BmpPicture* picture = nullptr;
        bool loads = false;
    };
    std::vector<Slot> slots;  // index = slot number; past the list every slot is empty

    bool held = false;
    std::string heldPath;
    const BmpPicture* heldPicture = nullptr;
    int32_t maskWidthWord = 0, maskHeightWord = 0;  // RangeState words 7 and 8 in mask mode: the last build's size
    int64_t maskCapacity = -1;
    bool maskPresent = false;
    int refusedLoads = 0;
    std::vector<PixelYc> mask;

    Slot SlotAt(int32_t number) const { return number < int32_t(slots.size()) ? slots[size_t(number)] : Slot{}; }

    // check box 2 as it stands after UpdateSettings; built tells whether a mask was
    // made, reserved the MaskBuffer's new size when it grew.
    int32_t Update(int32_t bitmapCheck, int32_t slotNumber, int32_t width, int32_t height, bool* built,
                   int64_t* reserved) {
        *built = false;
        const Slot slot = SlotAt(slotNumber);
        const bool fileUsable = slot.path.empty() || slot.loads;
        if (bitmapCheck == 1 && !slot.name.empty() && !fileUsable)
            ++refusedLoads;  // the file is there but cannot be used: the message box
        if (bitmapCheck != 1 || slot.name.empty() || !fileUsable) return RectangleMode();
        if (slot.path.empty()) {
            held = false;
            return 1;
        }
        if (!held || heldPath != slot.path) {
            held = true;
            heldPath = slot.path;
            heldPicture = slot.picture;
            maskWidthWord = maskHeightWord = 0;
        }
        if (maskWidthWord == width && maskHeightWord == height) return 1;
        const int64_t pixels = int64_t(width) * height;
        if (pixels > maskCapacity) {
            maskCapacity = pixels;
            maskPresent = pixels > 0;
            *reserved = pixels;
        }
        if (!maskPresent) return RectangleMode();
        const BmpPicture& picture = *heldPicture;
        mask = ModelScaledMask(ModelDecodedPicture(picture), picture.width, int32_t(picture.rows.size()), width,
                               height);
        maskWidthWord = width;
        maskHeightWord = height;
        *built = true;
        return 1;
    }

    // No file held and no MaskBuffer.
    int32_t RectangleMode() {
        held = false;
        maskPresent = false;
        maskCapacity = -1;
        return 0;
    }
};

bool SameBytes(const std::vector<PixelYc>& a, const std::vector<PixelYc>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PixelYc)) == 0;
}

std::vector<PixelYc> Inverted(std::vector<PixelYc> pixels, int32_t width, int32_t height, int32_t stride) {
    FrameInfo info{};
    info.editBuffer = pixels.data();
    info.width = width, info.height = height, info.maxWidth = stride, info.maxHeight = int32_t(pixels.size() / stride);
    BuiltinFilterTable(BuiltinKind::Invert).processFrame(nullptr, &info);
    return pixels;
}

std::vector<PixelYc> Outlined(std::vector<PixelYc> pixels, int32_t width, int32_t height, int32_t stride,
                              const ModelRegion& region) {
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) {
            if (!ModelOnOutline(region, r, c)) continue;
            PixelYc& p = pixels[size_t(r) * stride + c];
            PixelRgb rgb = YcToRgb(p);
            rgb = PixelRgb{uint8_t(255 - rgb.b), uint8_t(255 - rgb.g), uint8_t(255 - rgb.r)};
            p = RgbToYc(rgb);
        }
    return pixels;
}

class Soak {
public:
    Soak(const SoakChain& chain, uint32_t seed) : chain_(chain), random_(seed) {}

    void PrepareSlots(const std::string& folder) {
        const std::vector<SoakSlot> files = MakeSlots();
        pictures_.reserve(files.size());
        for (const SoakSlot& file : files) pictures_.push_back(file.picture);
        model_.slots.resize(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            const SoakSlot& file = files[i];
            StartModel::Slot& slot = model_.slots[i];
            if (file.kind == SlotKind::Empty) continue;
            const std::string path =
                file.sharesPathOf >= 0 ? model_.slots[size_t(file.sharesPathOf)].path : folder + file.name;
            if (file.sharesPathOf < 0) {
                std::vector<uint8_t> bytes = MakeBmp(file.picture);
                if (file.kind == SlotKind::CutShort) bytes.resize(bytes.size() / 2);
                WriteBytes(path, bytes);
            }
            const std::string number = std::to_string(i);
            chain_.start->store->Save("BmpFileName" + number, file.name);
            chain_.start->store->Save("BmpFilePath" + number, path);
            if (file.kind == SlotKind::DeletedBeforeStart) {
                std::remove(path.c_str());
                continue;  // InitFilter drops it
            }
            slot.name = file.name;
            slot.path = path;
            const int source = file.sharesPathOf >= 0 ? file.sharesPathOf : int(i);
            slot.picture = &pictures_[size_t(source)];
            slot.loads = files[size_t(source)].kind == SlotKind::Loads;
        }
    }

    void Start() {
        chain_.host->InitAll();
        NewFrameSize();
        Set(true, kTrackWidth, 12);
        Set(true, kTrackHeight, 8);
        Set(false, kCheckBitmap, 1);
    }

    void RunFrame(int index) {
        ChangeSomeSettings();
        const bool startActive = chain_.start->active;
        const bool preview = Check(kCheckPreview) != 0;
        if (startActive && !preview)
            figures_.largestFramePixels = std::max(figures_.largestFramePixels, int64_t(maxWidth_) * maxHeight_);

        HostFrame frame(width_, height_, maxWidth_, maxHeight_);
        for (PixelYc& p : frame.pixels) p = PixelYc{random_.Component(), random_.Component(), random_.Component()};
        const std::vector<PixelYc> input = frame.pixels;
        chain_.host->RunChain(frame);

        const std::vector<PixelYc> expected = Expected(input, startActive, preview);
        ++figures_.frames;
        if (!startActive) ++figures_.startOffFrames;
        if (startActive && preview) ++figures_.previewFrames;
        if (startActive && Check(kCheckBitmap) == 1 && model_.maskPresent) ++figures_.maskModeFrames;
        if (!SameBytes(frame.pixels, expected)) Mismatch(index, "frame differs from the model");
        if (chain_.afterFrame) chain_.afterFrame();
    }

    SoakFigures Figures() const {
        SoakFigures figures = figures_;
        figures.refusedLoads = model_.refusedLoads;
        return figures;
    }

private:
    int32_t Track(int index) const { return chain_.start->trackValues[size_t(index)]; }
    int32_t Check(int index) const { return chain_.start->checkValues[size_t(index)]; }

    ModelRegion Rectangle() const {
        ModelRegion region;
        region.x = Track(kTrackX), region.y = Track(kTrackY);
        region.width = Track(kTrackWidth), region.height = Track(kTrackHeight);
        region.keepInside = Check(kCheckInsideOnly) != 0;
        return region;
    }
    // The region the apply filter and the preview read: the rectangle, the mask, or in mask
    // mode without a mask the rectangle that words 7 and 8 still describe.
    ModelRegion Region() const {
        if (Check(kCheckBitmap) == 0) return Rectangle();
        ModelRegion region = Rectangle();
        if (model_.maskPresent) {
            region.width = model_.maskWidthWord, region.height = model_.maskHeightWord;
            region.mask = &model_.mask;
        } else {
            region.width = model_.maskWidthWord - region.x, region.height = model_.maskHeightWord - region.y;
        }
        return region;
    }

    std::vector<PixelYc> Expected(const std::vector<PixelYc>& input, bool startActive, bool preview) const {
        if (!startActive) return Inverted(input, width_, height_, maxWidth_);
        if (preview) {
            std::vector<PixelYc> drawn = input;
            if (Check(kCheckBitmap) == 0)
                drawn = Outlined(input, width_, height_, maxWidth_, Rectangle());
            else if (model_.maskPresent)
                drawn = ModelMaskPreview(input, width_, height_, maxWidth_, Region());
            return Inverted(drawn, width_, height_, maxWidth_);
        }
        return ModelApply(input, Inverted(input, width_, height_, maxWidth_), width_, height_, maxWidth_, Region());
    }

    void NewFrameSize() {
        const int kind = random_.Below(100);
        const int32_t widest = kind < 70 ? 32 : kind < 95 ? 120 : 400;
        const int32_t tallest = kind < 70 ? 24 : kind < 95 ? 90 : 300;
        width_ = 1 + random_.Below(widest);
        height_ = 1 + random_.Below(tallest);
        maxWidth_ = width_ + (random_.Chance(30) ? random_.Below(9) : 0);
        maxHeight_ = height_ + (random_.Chance(30) ? random_.Below(5) : 0);
    }

    // A track or check box changed the way the settings window does, then UpdateSettings,
    // then what it did compared with the model.
    void Set(bool track, int index, int32_t value) {
        if (track)
            chain_.host->SetTrack(chain_.start, index, value, false);
        else
            chain_.host->SetCheck(chain_.start, index, value, false);
        const int32_t asked = Check(kCheckBitmap);
        chain_.host->UpdateSettings(chain_.start);
        bool built = false;
        int64_t reserved = 0;
        const int32_t expected = model_.Update(asked, Track(kTrackSlot), Track(kTrackWidth), Track(kTrackHeight),
                                               &built, &reserved);
        figures_.largestMaskPixels = std::max(figures_.largestMaskPixels, reserved);
        if (Check(kCheckBitmap) != expected) return Mismatch(figures_.frames, "check box 2 after UpdateSettings");
        const std::string label = chain_.start->record.checkNames[kCheckBitmap];
        const std::string expectedLabel =
            expected ? model_.SlotAt(Track(kTrackSlot)).name : std::string(start_texts::kCheckBitmap);
        if (label != expectedLabel) return Mismatch(figures_.frames, "check box 2's name");
        if (built) CheckMaskBuffer();
    }

    // The MaskBuffer itself, read in place through the start filter's answer.
    void CheckMaskBuffer() {
        ++figures_.maskBuilds;
        const RangeStateBlock* range = chain_.queryRange(chain_.start);
        if (!range || !range->mask) return Mismatch(figures_.frames, "no MaskBuffer after a build");
        if (range->right != model_.maskWidthWord || range->bottom != model_.maskHeightWord)
            return Mismatch(figures_.frames, "mask size words");
        const size_t maskBytes = model_.mask.size() * sizeof(PixelYc);
        if (maskBytes > 0 && std::memcmp(range->mask, model_.mask.data(), maskBytes) != 0)
            return Mismatch(figures_.frames, "MaskBuffer differs from the scaled picture");
    }

    int32_t RegionValue(int track, int32_t frameSize) {
        return random_.Chance(85) ? random_.Below(frameSize + 8) : random_.Below(kTrackUpperBounds[track] + 1);
    }

    void ChangeSomeSettings() {
        if (random_.Chance(8)) NewFrameSize();
        if (random_.Chance(10)) {
            const int track = random_.Below(4);
            Set(true, track, RegionValue(track, track % 2 == 0 ? width_ : height_));
        }
        if (random_.Chance(4)) Set(true, kTrackSlot, random_.Chance(95) ? random_.Below(kSoakSlots) : 100);
        if (random_.Chance(4)) Set(false, kCheckBitmap, random_.Chance(60) ? 1 : 0);
        if (random_.Chance(4)) Set(false, kCheckInsideOnly, random_.Below(2));
        if (random_.Chance(5)) Set(false, kCheckPreview, random_.Chance(25) ? 1 : 0);
        if (random_.Chance(3)) chain_.host->SetActive(chain_.start, random_.Chance(80));
    }

    void Mismatch(int frame, const char* what) {
        if (figures_.mismatches++ > 0) return;
        std::ostringstream text;
        text << "frame " << frame << ": " << what << " (frame " << width_ << "x" << height_ << " in " << maxWidth_
             << "x" << maxHeight_ << ", region " << Track(kTrackX) << "," << Track(kTrackY) << " " << Track(kTrackWidth)
             << "x" << Track(kTrackHeight) << ", slot " << Track(kTrackSlot) << ", checks " << Check(kCheckInsideOnly)
             << Check(kCheckPreview) << Check(kCheckBitmap) << ", start " << (chain_.start->active ? "on" : "off")
             << ")";
        figures_.firstMismatch = text.str();
    }

    SoakChain chain_;
    Random random_;
    std::vector<BmpPicture> pictures_;
    StartModel model_;
    SoakFigures figures_;
    int32_t width_ = 1, height_ = 1, maxWidth_ = 1, maxHeight_ = 1;
};
}  // namespace

SoakFigures RunSoak(const SoakChain& chain, const std::string& folder, uint32_t seed, int frames) {
    Soak soak(chain, seed);
    soak.PrepareSlots(folder);
    soak.Start();
    for (int i = 0; i < frames; ++i) soak.RunFrame(i);
    return soak.Figures();
}

std::string DescribeSoak(const SoakFigures& figures) {
    std::ostringstream text;
    text << figures.frames << " frames (" << figures.maskModeFrames << " with a mask, " << figures.previewFrames
         << " previews, " << figures.startOffFrames << " with the start filter off), " << figures.maskBuilds
         << " masks built and checked; largest frame " << figures.largestFramePixels << " pixels, largest mask "
         << figures.largestMaskPixels << " pixels; " << figures.mismatches << " mismatches, " << figures.refusedLoads
         << " files refused with the message";
    return text.str();
}

SoakPlan SoakPlanFromEnvironment() {
    SoakPlan plan{20240611, 10000};
    if (const char* frames = std::getenv("VELMORA_SOAK_FRAMES"); frames && std::atoi(frames) > 0)
        plan.frames = std::atoi(frames);
    if (const char* seed = std::getenv("VELMORA_SOAK_SEED"); seed && *seed)
        plan.seed = uint32_t(std::strtoul(seed, nullptr, 10));
    return plan;
}

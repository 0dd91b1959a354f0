// Frames down the chain and their model: the model follows the frame filter by filter
// and knows the outcome unless the apply filter reads a region or a saved frame the
// model cannot tell; what the chain leaves is compared with it pixel by pixel.
#include <algorithm>

#include "tests/support/calls/call_driver.h"
#include "tests/support/range_model.h"

namespace {
// Works on its own copy. Rows lie stride pixels apart, so with stride 40 row 2, column 5 is index
// 85, and pixels beyond width are left alone.
std::vector<PixelYc> Outlined(std::vector<PixelYc> pixels, int32_t width, int32_t height, int32_t stride,
                              const ModelRegion& region) {
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            if (ModelOnOutline(region, r, c))
                pixels[size_t(r) * stride + c] = ModelOutlineInvert(pixels[size_t(r) * stride + c]);
    return pixels;
}
}  // namespace

void CallRunner::Driver::NewFrameSize() {
    // 70 in 100 frames sizes stay within 32x24, 26 within 120x90 and 4 within 320x240, which keeps
    // most pixel comparisons small.
    const int kind = random.Below(100);
    const int32_t widest = kind < 70 ? 32 : kind < 96 ? 120 : 320;
    const int32_t tallest = kind < 70 ? 24 : kind < 96 ? 90 : 240;
    // Either side is 0 twice in 100 draws, so empty frames go down the chain too.
    width = random.Chance(2) ? 0 : 1 + random.Below(widest);
    height = random.Chance(2) ? 0 : 1 + random.Below(tallest);
    // The maximum is never below the visible size, so it can serve as the row stride: width 32
    // gives at most 40.
    maxWidth = width + (random.Chance(30) ? random.Below(9) : 0);
    maxHeight = height + (random.Chance(30) ? random.Below(5) : 0);
}

// The model is worked out in full before RunChain, because the chain overwrites the pixels the
// model starts from.
void CallRunner::Driver::Frame() {
    if (random.Chance(10)) NewFrameSize();
    ++figures.frames;
    HostFrame frame(width, height, maxWidth, maxHeight);
    // Braces fix the order of evaluation from left to right, so the three draws reach the same
    // components with every compiler.
    for (PixelYc& p : frame.pixels) p = PixelYc{random.Component(), random.Component(), random.Component()};
    Trace(Text("frame ", width, "x", height, " in ", maxWidth, "x", maxHeight));

    std::vector<std::string> faults;
    const std::vector<PixelYc>* mask = checker.KnownMask(&faults);
    const RangeStateBlock& range = Block();
    const bool maskPresent = range.mask != nullptr;
    std::vector<PixelYc> model = frame.pixels, saved;
    // Past the tracks' bounds the region has no meaning the model could follow; only the checks hold.
    bool known = std::all_of(starts.begin(), starts.end(), WithinBounds), metMask = false;
    const HostedFilter* publisher = nullptr;
    FrameRegion published = FrameRegion::Rectangle;
    auto region = [&](const HostedFilter* start, FrameRegion kind) {
        const ControlValues c = Controls(start);
        ModelRegion out;
        out.x = c.x, out.y = c.y, out.width = c.width, out.height = c.height;
        out.keepInside = c.keepInside != 0;
        // In mask mode the tracks give only the corner; the size comes from the shared block.
        if (kind == FrameRegion::MaskCorner) out.width = range.right, out.height = range.bottom, out.mask = mask;
        return out;
    };
    for (const Member& m : chain) {
        if (!m.filter->active) continue;
        switch (m.kind) {
            case FilterKind::Start: {
                const ControlValues c = Controls(m.filter);
                const FrameRegion kind = RegionOfFrame(maskPresent, c.maskMode);
                // A later start filter replaces the earlier one here, so the apply step works with
                // the region of the last one that ran before it.
                publisher = m.filter;
                published = kind;
                // Updated even when the pixels are no longer known, since the expected state
                // carries on into later calls.
                expected.keepInside = c.keepInside, expected.preview = c.preview;
                expected.maxWidth = maxWidth, expected.maxHeight = maxHeight;
                if (kind == FrameRegion::Rectangle) expected.rectangle = ExpectedRectangle{c.x, c.y, c.width, c.height};
                // Over a file held in mask mode with no MaskBuffer: words 7 and 8 are this rectangle's
                // until an UpdateSettings publishes the built size again.
                if (kind == FrameRegion::Rectangle && held.maskMode) expected.rectangleOverHeldFile = true;
                if (kind == FrameRegion::MaskCorner) expected.cornerKnown = true, expected.cornerX = c.x, expected.cornerY = c.y;
                if (c.preview == 0) {
                    const int64_t need = int64_t(maxWidth) * maxHeight;
                    // The capacity only grows and is recorded even when the memory is refused, so
                    // no new attempt is expected until a larger frame. After ExitAll it is -1, so
                    // an empty frame (need 0) still enters and leaves capacity 0 with no snapshot.
                    if (need > expected.snapshotCapacity) {
                        expected.snapshotCapacity = int32_t(need);
                        expected.snapshotPresent = need > 0 && !Refused(need * int64_t(sizeof(PixelYc)));
                    }
                    // The frame as it stands at this filter, with the work of the filters before
                    // it included.
                    saved = model;
                } else if (!known) {
                } else if (kind == FrameRegion::Rectangle) {
                    model = Outlined(model, width, height, maxWidth, region(m.filter, kind));
                } else if (kind == FrameRegion::MaskCorner) {
                    metMask = true;
                    if (mask)
                        model = ModelMaskPreview(model, width, height, maxWidth, region(m.filter, kind));
                    else
                        known = false;
                }
                break;
            }
            case FilterKind::Invert:
                if (known) model = ModelInvertFilter(model, width, height, maxWidth);
                break;
            case FilterKind::Decoy: break;
            case FilterKind::Apply: {
                HostedFilter* bound = expected.bound ? host->Find(expected.bound) : nullptr;
                if (!bound || !bound->active) break;
                // The query is answered before the apply filter decides whether to do anything, so
                // the expected activity changes even when the frame then passes untouched.
                AnsweredBy(bound);
                // In these cases the frame is passed on unchanged, so the model stays known.
                if (KindOf(bound) != FilterKind::Start || expected.preview != 0 || !expected.snapshotPresent) break;
                // The saved frame is this frame's only when a start filter ran before.
                if (!known || !publisher || published == FrameRegion::NoRegionWord ||
                    (published == FrameRegion::MaskCorner && !mask)) {
                    // In the ApplyFirst scene no start filter has run yet in this frame, so the
                    // snapshot's pixels cannot be told. From here on pixel steps are skipped.
                    known = false;
                    break;
                }
                metMask = metMask || published == FrameRegion::MaskCorner;
                // Combines two stages of one frame: saved from the start filter, model with the
                // later filters applied.
                model = ModelApply(saved, model, width, height, maxWidth, region(publisher, published));
                break;
            }
        }
    }
    const std::vector<int32_t> results = host->RunChain(frame);
    for (const std::string& f : faults) Fault("before a frame: " + f);
    size_t index = 0;
    for (const Member& m : chain) {
        if (!m.filter->active) continue;
        // results has entries for active filters only, hence the separate index. An apply filter
        // with nothing bound must return 0, the others 1.
        const int32_t want = m.kind == FilterKind::Apply && !expected.bound ? 0 : 1;
        if (results[index++] != want) return Fault(Text("a filter's ProcessFrame returned ", results[index - 1]));
    }
    // Seeded with the previous digest, so the order of frames counts. It comes before the return
    // below so that frames the model cannot follow are included.
    figures.digest = DigestOf(frame.pixels.data(), frame.pixels.size() * sizeof(PixelYc), figures.digest ^ 0x9E37);
    if (!known) return;
    ++figures.framesCompared;
    if (metMask) ++figures.maskFrames;
    const std::string difference = FirstDifference(frame.pixels, model, maxWidth);
    if (!difference.empty())
        Fault("the frame differs from the model at " + difference + " (" +
              (published == FrameRegion::Rectangle ? "rectangle" : "mask") + " region)");
}

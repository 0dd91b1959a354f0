/*
 * Writes the demonstration pictures: a sample scene, two masks, the filter's result alone, and one
 * picture for each row of a table of settings. WriteDemoSet makes the folder and writes the masks
 * first, because the runs get them by path from that same folder. Each row then adjusts a copy of
 * the common settings and goes through RunPairOnce. The first failure ends the set, and files
 * already written stay.
 */
#include "testhost/command/demo_set.h"

#include <filesystem>
#include <system_error>

#include "testhost/tools/sample_pictures.h"

namespace {
constexpr int32_t kSceneWidth = 640, kSceneHeight = 360;

// One run of the pair: the settings that differ from the common ones, with the output's name and
// description.
struct DemoCase {
    const char* file;
    const char* what;
    bool filtered;         // the filter in between runs (previews are shown without it)
    bool keepInside;       // check box 0
    bool preview;          // check box 1
    const char* maskFile;  // null: rectangle mode
};

const char kRadialMask[] = "mask-radial.bmp";
const char kStarMask[] = "mask-star.bmp";

// The rows run from top to bottom. A new mask file named here must also be written by WriteDemoSet
// before its loop.
const DemoCase kCases[] = {
    {"rectangle-filter-inside.bmp", "rectangle, filter acts only inside (outside restored)", true, true, false, nullptr},
    {"rectangle-filter-outside.bmp", "rectangle, filter acts only outside (inside restored)", true, false, false,
     nullptr},
    {"radial-white-kept.bmp", "radial mask, filter kept where the mask is white", true, true, false, kRadialMask},
    {"radial-white-restored.bmp", "radial mask, filter kept where the mask is black", true, false, false, kRadialMask},
    {"star-white-kept.bmp", "star mask, filter kept where the mask is white", true, true, false, kStarMask},
    {"star-white-restored.bmp", "star mask, filter kept where the mask is black", true, false, false, kStarMask},
    {"preview-outline.bmp", "preview of the rectangle: its outline inverted", false, true, true, nullptr},
    {"preview-mask.bmp", "preview of the radial mask: the picture times the mask", false, true, true, kRadialMask},
};

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool Write(const std::string& path, const RgbImage& image, const char* what, std::ostream& out, std::string* error) {
    // The file is named on out only after it was written, so the listing never includes a failed
    // one.
    if (!WriteBmpFile(path, image, error)) return false;
    out << "wrote " << path << "  (" << what << ")\n";
    return true;
}
}  // namespace

bool WriteDemoSet(const PluginPaths& plugins, BuiltinKind filter, const std::string& folder, std::ostream& out,
                  std::string* error) {
    std::error_code failure;
    // The return value is no test of failure: it is false for a folder that already exists. Only
    // the error code tells.
    std::filesystem::create_directories(std::filesystem::path(folder), failure);
    if (failure) return *error = "cannot make the folder " + folder + ": " + failure.message(), false;

    const RgbImage scene = MakeSampleScene(kSceneWidth, kSceneHeight);
    // The middle half of the picture, as the command's default region.
    PairSettings settings;
    settings.filter = filter;
    // For the 640 x 360 scene this gives the corner 160,90 and the size 320 x 180.
    settings.x = kSceneWidth / 4, settings.y = kSceneHeight / 4;
    settings.width = kSceneWidth / 2, settings.height = kSceneHeight / 2;

    if (!Write(InFolder(folder, "sample.bmp"), scene, "the sample picture", out, error)) return false;
    // 160 x 90 is half the region each way, so this mask has to be scaled up, while the star is
    // made at the region's own size.
    if (!Write(InFolder(folder, kRadialMask), MakeRadialMask(160, 90), "soft radial mask", out, error)) return false;
    if (!Write(InFolder(folder, kStarMask), MakeStarMask(settings.width, settings.height), "hard star mask", out,
               error))
        return false;

    if (!Write(InFolder(folder, "filtered.bmp"), FilterAlone(filter, scene), "the filter alone, without the pair",
               out, error))
        return false;

    PairResult result;
    // One mask that was not taken up is enough to clear this. The run goes on, and the note after
    // the loop is not a failure.
    bool everyMaskUsed = true;
    for (const DemoCase& demo : kCases) {
        PairSettings run = settings;
        // Previews pass through unfiltered, so the outline or the masked picture shows in the
        // scene's own colours.
        run.filter = demo.filtered ? filter : BuiltinKind::PassThrough;
        run.keepInside = demo.keepInside;
        run.preview = demo.preview;
        run.maskPath = demo.maskFile ? InFolder(folder, demo.maskFile) : "";
        if (!RunPairOnce(plugins, run, scene, &result, error)) return false;
        if (demo.maskFile && !result.maskInUse) everyMaskUsed = false;
        if (!Write(InFolder(folder, demo.file), result.picture, demo.what, out, error)) return false;
    }
    if (!everyMaskUsed)
        out << "note: the start filter did not take up mask mode; the mask pictures show the rectangle instead\n";
    return true;
}

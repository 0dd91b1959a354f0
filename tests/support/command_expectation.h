// What the host's command must write for a picture: the pair's model applied
// to the picture as the host converts it, then converted back.
#pragma once

#include "testhost/command/host_command.h"
#include "testhost/emulator/builtin_filters.h"
#include "testhost/tools/bmp_image.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/range_model.h"

// Every pixel differs from its neighbours in all three channels.
RgbImage MakeTestPicture(int32_t width, int32_t height);

// The picture's first row's colours only, shifted one column a row: sixteen colours at most, for
// 4-bit run lengths, when the picture is at most 16 pixels wide.
RgbImage FirstRowColours(const RgbImage& picture);

// The picture as a file of 32 bits a pixel, or of 8 with a palette of its colours (at most 256 pixels).
BmpPicture PictureInDepth(const RgbImage& picture, uint16_t bitCount);

// The picture run-length coded (RLE8 at 8 bits, RLE4 at 4) with a palette of its colours, at most 256 or 16:
// runs of equal pixels, each row ended, the picture closed by its end mark.
BmpPicture PictureInRunLengths(const RgbImage& picture, uint16_t bitCount);

// A picture of one colour whose run-length file is a few bytes a row, however large it is.
BmpPicture PlainPictureInRunLengths(int32_t width, int32_t height, uint32_t colour);

// region.mask, when set, is the mask as the start filter scales it (width x height PixelYc).
RgbImage ExpectedCommandOutput(const RgbImage& input, BuiltinKind filter, const ModelRegion& region,
                               int32_t strideExtra);

// What one run of the command exits with and prints.
struct CommandOutput {
    int exit;
    std::string out, err;
};

// Runs the command in the given environment, its output captured.
CommandOutput RunCommandCapturing(const std::vector<std::string>& args, HostCommandEnvironment environment);

// Number of pixels that differ, and the first of them in text.
int32_t CountDifferences(const RgbImage& expected, const RgbImage& actual, std::string* first);

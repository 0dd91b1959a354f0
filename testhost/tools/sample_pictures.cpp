/*
 * Computes three pictures pixel by pixel, each pixel from its own row and column alone. The scene
 * is painted in layers where a later one overwrites an earlier one: sky, sun, ground, house with
 * door and window, roof, and the bars last. The two masks are grey pictures sampled at pixel
 * centres, one from a distance and one from a polygon test.
 */
#include "testhost/tools/sample_pictures.h"

#include <algorithm>
#include <cmath>

namespace {
// The clamp holds the result between the two ends, and a step count of 0 divides by 1. Division
// truncates towards zero: from 160 to 120 at step 118 of 237 the change is -19, which gives 141.
uint8_t Lerp(int32_t from, int32_t to, int32_t step, int32_t steps) {
    return uint8_t(from + (to - from) * std::clamp(step, 0, steps) / std::max(steps, 1));
}

// PixelRgb is filled blue first, so the arguments are turned round here.
PixelRgb Rgb(int32_t r, int32_t g, int32_t b) { return PixelRgb{uint8_t(b), uint8_t(g), uint8_t(r)}; }

PixelRgb Grey(int32_t v) { return Rgb(v, v, v); }

// Hues of the bars along the bottom, left to right.
const PixelRgb kBars[] = {Rgb(230, 30, 40),  Rgb(245, 140, 20), Rgb(250, 220, 30), Rgb(60, 190, 60),
                          Rgb(30, 170, 200), Rgb(40, 70, 210),  Rgb(140, 50, 190), Rgb(250, 250, 250)};

// Even-odd test against a closed polygon.
bool InsidePolygon(const double (*points)[2], int count, double x, double y) {
    bool inside = false;
    // Starting j at the last point includes the edge that closes the polygon.
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const double xi = points[i][0], yi = points[i][1], xj = points[j][0], yj = points[j][1];
        // Each edge crossed to the right of the point flips the answer. The first test also skips
        // horizontal edges, which keeps the division from meeting a zero.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}
}  // namespace

RgbImage MakeSampleScene(int32_t width, int32_t height) {
    RgbImage image(width, height);
    // Positions in 1/1000 of the picture's size, so that other sizes keep the layout.
    auto px = [&](int32_t thousandths) { return width * thousandths / 1000; };
    auto py = [&](int32_t thousandths) { return height * thousandths / 1000; };
    // At 360 rows the horizon is row 237 and the bars start at row 320, fractions dropped.
    const int32_t horizon = py(660), barsTop = py(890);
    const int32_t sunX = px(730), sunY = py(300), sunRadius = std::max(1, py(140));
    const int32_t houseLeft = px(140), houseRight = px(330), houseTop = py(520), houseBottom = py(790);
    const int32_t roofTop = py(380);
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            // Sky from deep blue to a warm horizon.
            PixelRgb p{Lerp(160, 120, r, horizon), Lerp(60, 180, r, horizon), Lerp(20, 250, r, horizon)};
            const int32_t dx = c - sunX, dy = r - sunY;
            if (dx * dx + dy * dy <= sunRadius * sunRadius) p = Rgb(255, 215, 60);
            // Rolling ground: a wide parabola, darker green further down.
            const int32_t hillRow = horizon - py(120) + (c - px(600)) * (c - px(600)) / std::max(1, width * 4);
            // Where the hill dips below the horizon, the ground still starts at the horizon, so no
            // sky shows beneath it. At 640 x 360, column 0 has hillRow 251; rows 237 to 250 have a
            // negative step, which Lerp clamps to the lightest green.
            if (r >= std::min(hillRow, horizon)) p = Rgb(40, Lerp(170, 90, r - hillRow, height - hillRow), 50);
            if (c >= houseLeft && c < houseRight && r >= houseTop && r < houseBottom) {
                p = Rgb(200, 45, 40);
                const int32_t doorLeft = px(210), doorRight = px(260), doorTop = py(640);
                if (c >= doorLeft && c < doorRight && r >= doorTop) p = Rgb(60, 90, 200);
                const int32_t windowLeft = px(275), windowRight = px(315), windowTop = py(570), windowBottom = py(640);
                if (c >= windowLeft && c < windowRight && r >= windowTop && r < windowBottom) p = Rgb(250, 240, 170);
            }
            // Roof: a triangle over the house.
            const int32_t houseMiddle = (houseLeft + houseRight) / 2, halfWidth = (houseRight - houseLeft) / 2 + px(20);
            if (r >= roofTop && r < houseTop) {
                // The half width grows from 0 at the top row. At 640 x 360 row 161 has 73 * 25 /
                // 51 = 35, so columns 115 to 184 are roof.
                const int32_t reach = halfWidth * (r - roofTop) / std::max(1, houseTop - roofTop);
                if (c >= houseMiddle - reach && c < houseMiddle + reach) p = Rgb(110, 60, 40);
            }
            // Since c is below width, the index stays within 0 to 7; at width 640 each bar is 80
            // columns wide.
            if (r >= barsTop) p = kBars[size_t(c) * 8 / size_t(width)];
            image.At(r, c) = p;
        }
    }
    return image;
}

RgbImage MakeRadialMask(int32_t width, int32_t height) {
    RgbImage image(width, height);
    const double halfWidth = width / 2.0, halfHeight = height / 2.0;
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            const double dx = (c + 0.5 - halfWidth) / halfWidth, dy = (r + 0.5 - halfHeight) / halfHeight;
            // Without the limit the corners, at a distance of about 1.41, would turn grey again,
            // as the curve below rises past 1.
            const double distance = std::min(1.0, std::sqrt(dx * dx + dy * dy));
            // Smoothstep from the centre (white) to the ellipse's edge (black).
            const double fade = 1.0 - distance * distance * (3.0 - 2.0 * distance);
            // Adding 0.5 rounds to the nearest: a distance of 0.5 gives a fade of 0.5 and the grey
            // 128.
            image.At(r, c) = Grey(int32_t(fade * 255.0 + 0.5));
        }
    }
    return image;
}

RgbImage MakeStarMask(int32_t width, int32_t height) {
    // Unit star: outer points on radius 1, inner ones on radius 0.382, first point up.
    static const double kStar[10][2] = {{0.0, -1.0},     {0.2245, -0.3090}, {0.9511, -0.3090}, {0.3633, 0.1180},
                                        {0.5878, 0.8090}, {0.0, 0.382},      {-0.5878, 0.8090}, {-0.3633, 0.1180},
                                        {-0.9511, -0.3090}, {-0.2245, -0.3090}};
    RgbImage image(width, height);
    // The star reaches a full radius up but only 0.809 down, so its centre sits below the middle.
    // For 160 x 90 the radius is 43.2 and the star spans about rows 4.5 to 82.7.
    const double radius = 0.48 * std::min(width, height), centreX = width / 2.0, centreY = height * 0.53;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            image.At(r, c) = Grey(InsidePolygon(kStar, 10, (c + 0.5 - centreX) / radius, (r + 0.5 - centreY) / radius) ? 255 : 0);
    return image;
}

#include "ui/plot_picture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int W = 16;
constexpr int H = 12;

struct Picture {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(W * H * 3, 0);
    // Pixel (x, y) with y counted up from the bottom, as window coordinates are.
    const uint8_t* at(int x, int y) const { return &rgb[((H - 1 - y) * W + x) * 3]; }
};

void vertex(std::vector<float>* buffer, float x, float y, float r, float g, float b, float a) {
    buffer->insert(buffer->end(), {x, y, 0.0f, r, g, b, a});
}

TEST(PlotPictureTest, LinesAreAPixelWide) {
    std::vector<float> buffer = {static_cast<float>(GL_LINE_RESET_TOKEN)};
    vertex(&buffer, 2.0f, 5.5f, 1, 1, 1, 1);
    vertex(&buffer, 12.0f, 5.5f, 1, 1, 1, 1);
    // A line from far outside the picture to inside it is clipped, not written past the rows.
    buffer.push_back(static_cast<float>(GL_LINE_TOKEN));
    vertex(&buffer, -500.0f, 8.5f, 0, 1, 0, 1);
    vertex(&buffer, 4.0f, 8.5f, 0, 1, 0, 1);
    Picture p;
    rasterizeFeedback(buffer.data(), static_cast<int>(buffer.size()), p.rgb.data(), W, H);
    // The pixels next to a line's ends are partly covered; those along it wholly, those a
    // pixel off it and a pixel past its ends not at all.
    for (int x = 0; x < W; x++) {
        SCOPED_TRACE(x);
        if (x >= 2 && x < 12) {
            EXPECT_EQ(p.at(x, 5)[0], 255);
        }
        if (x == 0 || x > 12) {
            EXPECT_EQ(p.at(x, 5)[0], 0);
        }
        EXPECT_EQ(p.at(x, 4)[0], 0);
        EXPECT_EQ(p.at(x, 6)[0], 0);
        if (x < 4) {
            EXPECT_EQ(p.at(x, 8)[1], 255);
        }
        if (x > 4) {
            EXPECT_EQ(p.at(x, 8)[1], 0);
        }
    }
}

// A see-through square drawn as two triangles, as OpenGL hands a quad back: each pixel is
// blended once, so the shared diagonal leaves no seam, and the pixels beyond the edges none.
TEST(PlotPictureTest, PolygonsShareEdgesWithoutSeams) {
    std::vector<float> buffer;
    const float corners[2][3][2] = {{{1, 1}, {11, 1}, {11, 9}}, {{1, 1}, {11, 9}, {1, 9}}};
    for (const auto& triangle : corners) {
        buffer.push_back(static_cast<float>(GL_POLYGON_TOKEN));
        buffer.push_back(3.0f);
        for (const auto& c : triangle)
            vertex(&buffer, c[0], c[1], 1, 0, 0, 0.5f);
    }
    Picture p;
    rasterizeFeedback(buffer.data(), static_cast<int>(buffer.size()), p.rgb.data(), W, H);
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            const bool inside = x >= 1 && x < 11 && y >= 1 && y < 9;
            EXPECT_EQ(p.at(x, y)[0], inside ? 128 : 0) << x << "," << y;
        }
    }
}

// What it does not draw it passes over; a buffer cut short or a token it does not know ends
// the reading without touching a pixel past it.
TEST(PlotPictureTest, PassesOverWhatItDoesNotDraw) {
    std::vector<float> buffer = {static_cast<float>(GL_PASS_THROUGH_TOKEN), 7.0f,
                                 static_cast<float>(GL_POINT_TOKEN)};
    vertex(&buffer, 3.5f, 3.5f, 1, 1, 1, 1);
    buffer.push_back(static_cast<float>(GL_LINE_TOKEN));
    vertex(&buffer, 0.0f, 2.5f, 1, 1, 1, 1);
    vertex(&buffer, 16.0f, 2.5f, 1, 1, 1, 1);
    const int whole = static_cast<int>(buffer.size());
    buffer.push_back(12345.0f);
    buffer.push_back(static_cast<float>(GL_LINE_TOKEN));
    vertex(&buffer, 0.0f, 7.5f, 1, 1, 1, 1);
    vertex(&buffer, 16.0f, 7.5f, 1, 1, 1, 1);
    Picture p;
    rasterizeFeedback(buffer.data(), static_cast<int>(buffer.size()), p.rgb.data(), W, H);
    EXPECT_EQ(p.at(3, 3)[0], 0) << "points are not drawn";
    EXPECT_EQ(p.at(8, 2)[0], 255);
    EXPECT_EQ(p.at(8, 7)[0], 0) << "nothing after an unknown token";

    Picture cut;
    rasterizeFeedback(buffer.data(), whole - 3, cut.rgb.data(), W, H);
    EXPECT_EQ(cut.at(8, 2)[0], 0) << "a line without its second corner";
}

}  // namespace

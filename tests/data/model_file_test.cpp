#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/glb.h"
#include "data/model_file.h"
#include "data/stl.h"
#include "tests/support/folder_names.h"

namespace {

// A tetrahedron standing on the ground, faces out, corners of different colours.
const float POSITIONS[] = {0, 0, 0, 4, 0, 0, 0, 3, 0, 1, 1, 2};
const float NORMALS[] = {0, 0, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
const uint8_t COLOURS[] = {0, 128, 255, 255, 0, 0, 10, 20, 30, 200, 200, 200};
const uint32_t TRIANGLES[] = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3};
const ModelMesh TETRAHEDRON = {POSITIONS, NORMALS, COLOURS, 4, TRIANGLES, 4};
const GlbAsset ASSET = {"Ulvaro test", -84.5, -84.0, 36.75, 36.25, 6371.0, 3};

uint32_t u32(const std::string& bytes, size_t at) {
    uint32_t v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}

float f32(const std::string& bytes, size_t at) {
    float v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The numbers of the JSON array that follows key in text, counting from its first place.
std::vector<double> arrayAfter(const std::string& text, const std::string& key, size_t from = 0) {
    std::vector<double> out;
    size_t at = text.find(key + ":[", from);
    if (at == std::string::npos) return out;
    const char* p = text.c_str() + at + key.size() + 2;
    while (*p != ']') {
        char* end;
        out.push_back(strtod(p, &end));
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

class ModelFileTest : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/ulvaro-model-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }

    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> listing() const { return folderNames(dir); }

    std::string dir;
};

TEST(ModelFormatTest, TheExtensionInAnyCaseTellsTheFormat) {
    const struct {
        const char* path;
        ModelFile format;
    } cases[] = {
        {"out.stl", ModelFile::stl},     {"dir.glb/Out.STL", ModelFile::stl},
        {"model.glb", ModelFile::glb},   {"a/b/c.GlB", ModelFile::glb},
        {"model.gltf", ModelFile::none}, {"model.obj", ModelFile::none},
        {"stl", ModelFile::none},        {".stl", ModelFile::none},
        {"", ModelFile::none},           {"model.stl.bak", ModelFile::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelFormatOf(c.path), c.format) << c.path;
}

// Every triangle as a slicer reads it: scaled corners in their order and the unit normal their
// winding gives, behind a header that is not mistaken for the text form.
TEST_F(ModelFileTest, StlHoldsEveryTriangleScaledWithItsOutwardNormal) {
    const std::string path = dir + "model.stl";
    ASSERT_TRUE(writeStl(path.c_str(), TETRAHEDRON, 2.5, "Ulvaro model of a tetrahedron"));
    const std::string bytes = contents(path);
    ASSERT_EQ(bytes.size(), stlFileSize(4));
    EXPECT_EQ(bytes.compare(0, 29, "Ulvaro model of a tetrahedron"), 0);
    EXPECT_NE(bytes.compare(0, 5, "solid"), 0);
    EXPECT_EQ(u32(bytes, 80), 4u);
    for (int t = 0; t < 4; t++) {
        SCOPED_TRACE(t);
        const size_t at = 84 + 50 * t;
        double corner[3][3];
        for (int k = 0; k < 3; k++) {
            for (int axis = 0; axis < 3; axis++) {
                corner[k][axis] = f32(bytes, at + 12 + 12 * k + 4 * axis);
                EXPECT_FLOAT_EQ(corner[k][axis], 2.5f * POSITIONS[3 * TRIANGLES[3 * t + k] + axis]);
            }
        }
        const double n[3] = {f32(bytes, at), f32(bytes, at + 4), f32(bytes, at + 8)};
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-6);
        // Out of the solid: away from the centre of the corners.
        const double centre[3] = {1.25 * 2.5, 1.0 * 2.5, 0.5 * 2.5};
        double out = 0.0;
        for (int axis = 0; axis < 3; axis++)
            out += n[axis] * (corner[0][axis] - centre[axis]);
        EXPECT_GT(out, 0.0);
        EXPECT_EQ(bytes[at + 48], 0);
        EXPECT_EQ(bytes[at + 49], 0);
    }
}

// The JSON's accessors agree with the binary chunk: counts, byte ranges, and bounds that are
// the positions' own extremes in glTF's axes (x east, y up, z south), as the validator checks.
TEST_F(ModelFileTest, GlbAccessorsDescribeTheBinaryChunkAndItsBounds) {
    const std::string path = dir + "model.glb";
    ASSERT_TRUE(writeGlb(path.c_str(), TETRAHEDRON, ASSET));
    const std::string bytes = contents(path);
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(u32(bytes, 0), GLB_MAGIC);
    EXPECT_EQ(u32(bytes, 4), 2u);
    EXPECT_EQ(u32(bytes, 8), bytes.size());
    const uint32_t jsonLength = u32(bytes, 12);
    EXPECT_EQ(jsonLength % 4, 0u);
    EXPECT_EQ(u32(bytes, 16), GLB_JSON_CHUNK);
    const std::string json = bytes.substr(20, jsonLength);
    const size_t bin = 20 + jsonLength;
    EXPECT_EQ(u32(bytes, bin + 4), GLB_BIN_CHUNK);
    EXPECT_EQ(u32(bytes, bin), 4 * GLB_VERTEX_BYTES + 4 * GLB_TRIANGLE_BYTES);
    EXPECT_EQ(bytes.size(), bin + 8 + u32(bytes, bin));

    // Positions (x, z, -y): x 0..4, y (the height) 0..2, z (south) -3..0.
    EXPECT_EQ(arrayAfter(json, "\"min\""), (std::vector<double>{0, 0, -3}));
    EXPECT_EQ(arrayAfter(json, "\"max\""), (std::vector<double>{4, 2, 0}));
    const size_t indices = json.find("\"componentType\":5125");
    ASSERT_NE(indices, std::string::npos);
    EXPECT_NE(json.find("\"count\":12", indices), std::string::npos);
    EXPECT_EQ(arrayAfter(json, "\"min\"", indices), std::vector<double>{0});
    EXPECT_EQ(arrayAfter(json, "\"max\"", indices), std::vector<double>{3});
    EXPECT_NE(json.find("\"extras\":{\"west\":-84.5,\"east\":-84,\"north\":36.75,\"south\":36.25,"
                        "\"bodyRadiusKm\":6371,\"exaggeration\":3}"),
              std::string::npos)
        << json;
    // The byte ranges of the views tile the binary chunk in the order of the layout.
    for (const char* view :
         {"\"byteOffset\":0,\"byteLength\":48", "\"byteOffset\":48,\"byteLength\":48",
          "\"byteOffset\":96,\"byteLength\":32", "\"byteOffset\":128,\"byteLength\":48"}) {
        EXPECT_NE(json.find(view), std::string::npos) << view;
    }

    const size_t data = bin + 8;
    // The apex (1, 1, 2) in glTF's axes, its normal likewise, then the colours made linear.
    EXPECT_EQ(f32(bytes, data + 36), 1.0f);
    EXPECT_EQ(f32(bytes, data + 40), 2.0f);
    EXPECT_EQ(f32(bytes, data + 44), -1.0f);
    EXPECT_EQ(f32(bytes, data + 48 + 24 + 4), 0.0f);
    EXPECT_EQ(f32(bytes, data + 48 + 24 + 8), -1.0f);
    uint16_t first[4];
    memcpy(first, bytes.data() + data + 96, sizeof first);
    EXPECT_EQ(first[0], 0);
    EXPECT_NEAR(first[1], 0.2158605 * 65535, 1.0);  // sRGB 128
    EXPECT_EQ(first[2], 65535);
    EXPECT_EQ(first[3], 65535);
    EXPECT_EQ(u32(bytes, data + 128 + 4), 2u);
}

// Both writers replace a link at the target instead of writing through it, and leave nothing
// behind when the file cannot be made.
TEST_F(ModelFileTest, WritersReplaceALinkAndLeaveNothingWhenTheyFail) {
    const std::string elsewhere = dir + "elsewhere";
    FILE* f = fopen(elsewhere.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("keep", f);
    fclose(f);
    for (const char* name : {"a.stl", "a.glb"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + name;
        ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
        const bool stl = modelFormatOf(name) == ModelFile::stl;
        ASSERT_TRUE(stl ? writeStl(path.c_str(), TETRAHEDRON, 1.0, "x")
                        : writeGlb(path.c_str(), TETRAHEDRON, ASSET));
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(contents(elsewhere), "keep");

        const std::string missing = dir + "no folder/" + name;
        errno = 0;
        EXPECT_FALSE(stl ? writeStl(missing.c_str(), TETRAHEDRON, 1.0, "x")
                         : writeGlb(missing.c_str(), TETRAHEDRON, ASSET));
        EXPECT_EQ(errno, ENOENT);
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.glb", "a.stl", "elsewhere"}));
}

}  // namespace

/*
 * Writes small texture maps to a temporary folder and reads them back, checking the byte layout,
 * the count of bytes read and that nothing lands beyond the map. The first test builds a map point
 * by point and takes it through writeTextureMap and readTextureMap. The second gives the reader
 * files of the wrong size, no file and a folder.
 */
#include "data/texture_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A filler that differs from the bytes the tests store, so where it survives, nothing was written.
constexpr uint8_t UNTOUCHED = 0xEE;

class TextureMapTest : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "ulvaro-texture-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern + "/";
    }
    // Removes the folder with all that a test left in it, links included; rm deletes a link
    // itself, not its target.
    void TearDown() override {
        const std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Returns the whole file, or an empty vector when it cannot be opened.
    std::vector<uint8_t> fileBytes(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    std::string dir;
};

// A grid wider than it is tall, so rows and columns swapped anywhere in the layout show.
TEST_F(TextureMapTest, WrittenMapIsRowMajorRgbAndReadsBack) {
    constexpr int COLS = 3;
    constexpr int ROWS = 2;
    // 3 columns x 2 rows x 3 bytes make 18 bytes.
    uint8_t map[textureMapSize(COLS, ROWS)];
    for (int row = 0; row < ROWS; row++) {
        // Each point carries its own column and row: point (1, 1) is the fifth, starts at byte 12
        // and holds 1, 11, 200.
        for (int col = 0; col < COLS; col++)
            putTexturePoint(&map[texturePointAt(col, row, COLS)], static_cast<uint8_t>(col),
                            static_cast<uint8_t>(10 + row), 200);
    }
    const std::string path = dir + "crater.raw";
    // A link at the name is replaced; the file it points to keeps its bytes.
    const std::string outside = dir + "outside";
    writeBytes(outside, {1, 2, 3});
    ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);

    ASSERT_TRUE(writeTextureMap(path.c_str(), map, COLS, ROWS));
    const std::vector<uint8_t> expected = {0, 10, 200, 1, 10, 200, 2, 10, 200,
                                           0, 11, 200, 1, 11, 200, 2, 11, 200};
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_EQ(fileBytes(outside), (std::vector<uint8_t>{1, 2, 3}));
    struct stat info;
    // lstat looks at the name itself, where stat would follow a link and report a regular file
    // either way.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    // One byte more than the map, to catch a read that runs past its end.
    uint8_t back[sizeof map + 1];
    memset(back, UNTOUCHED, sizeof back);
    size_t got = 0;
    ASSERT_TRUE(readTextureMap(path.c_str(), back, COLS, ROWS, &got));
    EXPECT_EQ(got, sizeof map);
    EXPECT_EQ(memcmp(back, map, sizeof map), 0);
    EXPECT_EQ(back[sizeof map], UNTOUCHED);
}

// A 2 x 2 map is 12 bytes: a short file fills what it has, a long one no more than the map, and
// a file that cannot be read as one is reported and changes nothing.
TEST_F(TextureMapTest, ShortLongAndUnreadableFiles) {
    const struct {
        const char* what;
        int fileBytes;  // -1: no file at all, -2: a folder in its place
        bool opens;
        size_t got;
    } cases[] = {
        {"empty", 0, true, 0},
        {"cut inside a point", 7, true, 7},
        {"one byte too many", 13, true, 12},
        {"missing", -1, false, 0},
        {"a folder", -2, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index in the table goes into the name, so no case finds the file of another.
        const std::string path = dir + "map" + std::to_string(&c - cases) + ".raw";
        if (c.fileBytes >= 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(c.fileBytes));
            // Byte i holds i + 1, so the content tells its position and is never zero.
            for (size_t i = 0; i < bytes.size(); i++)
                bytes[i] = static_cast<uint8_t>(i + 1);
            writeBytes(path, bytes);
        } else if (c.fileBytes == -2) {
            // On Linux fopen can open a folder for reading and only the read itself fails, so a
            // successful open does not prove there is a map.
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        }
        // 12 bytes of map and 4 of guard; the thirteenth byte of the long file would show up in
        // the guard.
        uint8_t map[textureMapSize(2, 2) + 4];
        memset(map, UNTOUCHED, sizeof map);
        // No case expects 99, so the 0 for an empty file has to come from the reader.
        size_t got = 99;
        testing::internal::CaptureStderr();
        EXPECT_EQ(readTextureMap(path.c_str(), map, 2, 2, &got), c.opens);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.opens ? "" : "\nCannot find texture map");
        if (!c.opens) continue;
        EXPECT_EQ(got, c.got);
        for (size_t i = 0; i < sizeof map; i++)
            EXPECT_EQ(map[i], i < c.got ? i + 1 : UNTOUCHED) << i;
    }
}

}  // namespace

#include "data/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/folder_names.h"

namespace {

class PngTest : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/ulvaro-png-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }

    std::vector<std::string> listing() const { return folderNames(dir); }

    std::string dir;
};

// libpng's own reader gets back every pixel, in rows top first, and the file's header says
// 8-bit RGB.
TEST_F(PngTest, ReadsBackPixelForPixel) {
    const int width = 37;  // rows of an odd length, which no padding may creep into
    const int height = 11;
    std::vector<uint8_t> rgb(width * height * 3);
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = static_cast<uint8_t>(i * 7 + i / 3);
    const std::string path = dir + "plot.png";
    ASSERT_TRUE(writePng(path.c_str(), rgb.data(), width, height));

    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, static_cast<png_uint_32>(width));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(height));
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(back, rgb);
    EXPECT_EQ(listing(), std::vector<std::string>{"plot.png"});
}

// A link planted at the name is replaced, never written through; a picture that cannot be
// written, for want of a folder or because libpng refuses its size, leaves nothing behind.
TEST_F(PngTest, ReplacesALinkAndLeavesNothingWhenItFails) {
    const std::string elsewhere = dir + "elsewhere";
    {
        std::ofstream out(elsewhere);
        out << "keep";
    }
    const std::string path = dir + "plot.png";
    ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
    const uint8_t pixel[3] = {1, 2, 3};
    ASSERT_TRUE(writePng(path.c_str(), pixel, 1, 1));
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    std::ifstream kept(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");

    errno = 0;
    EXPECT_FALSE(writePng((dir + "no folder/plot.png").c_str(), pixel, 1, 1));
    EXPECT_EQ(errno, ENOENT);
    // Wider than libpng writes: it gives up before reading a pixel.
    EXPECT_FALSE(writePng((dir + "wide.png").c_str(), pixel, 0x7fffffff, 1));
    EXPECT_FALSE(writePng((dir + "empty.png").c_str(), pixel, 0, 1));
    EXPECT_EQ(listing(), (std::vector<std::string>{"elsewhere", "plot.png"}));
}

}  // namespace

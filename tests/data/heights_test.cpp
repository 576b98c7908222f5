/*
 * Checks how raw 16-bit files and BMP images become heights in the global cells. Each test sets
 * the grid size first, builds a file's bytes in memory, passes them to a reader through a
 * temporary file, and looks the results up through cellIndex. Besides the heights, the readers
 * leave a height range, NoData flags and a progress count in shared globals, so tests clear those
 * they compare. One test goes on to settleHeights, which turns the heights read into the ones
 * drawn. Unusable files must end the program with code 1 and an exact message, checked in a child
 * process.
 */
#include "data/heights.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/loader.h"

namespace {

// A BMP as the readers see it; rows are given in file order, without padding.
struct BmpSpec {
    int32_t width;
    int32_t height;  // negative for rows stored top first
    int bits;
    uint32_t compression;
    uint32_t gap;  // bytes between the header and the pixels
    // Fills each row up to a multiple of four bytes; a value unlike the pixels reveals a reader
    // that takes padding for data.
    uint8_t padByte;
};

// Stores the low byte first, as BMP does: 1405, or 0x057d, becomes 7d 05. The vector must already
// reach past at + 1, since indexing does not grow it.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, v & 0xffff);
    put16(out, at + 2, v >> 16);
}

// pixel(x, fileRow) gives the bytes of one pixel (1 or 3 of them).
template <typename Pixel>
std::vector<uint8_t> makeBmp(const BmpSpec& s, Pixel pixel) {
    const int pixelBytes = s.bits == 24 ? 3 : 1;
    const int rows = s.height < 0 ? -s.height : s.height;
    // Rounds the row length up to a multiple of four: 7 pixels of 3 bytes are 21 bytes, stored as
    // 24.
    const int stride = (s.width * pixelBytes + 3) / 4 * 4;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Fields not written
    // below, such as the file size, stay 0, and so do the gap bytes.
    std::vector<uint8_t> out(54 + s.gap, 0);
    out[0] = 'B';
    out[1] = 'M';
    // Tells the reader where the pixels start. A palette is only a gap here: 256 colours of 4
    // bytes take 1024.
    put32(out, 10, 54 + s.gap);
    put32(out, 14, 40);
    put32(out, 18, static_cast<uint32_t>(s.width));
    // The cast keeps the bits of a negative height, so -5 is stored as 0xfffffffb and marks rows
    // stored top first.
    put32(out, 22, static_cast<uint32_t>(s.height));
    put16(out, 26, 1);
    put16(out, 28, static_cast<uint32_t>(s.bits));
    put32(out, 30, s.compression);
    // Rows are written in the order the callback numbers them; the caller works out which grid row
    // each one stands for.
    for (int r = 0; r < rows; r++) {
        for (int x = 0; x < s.width; x++) {
            const std::vector<uint8_t> bytes = pixel(x, r);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        for (int k = s.width * pixelBytes; k < stride; k++)
            out.push_back(s.padByte);
    }
    return out;
}

// The caller owns the file and must close it, at which point tmpfile's file is removed.
FILE* fileHolding(const std::vector<uint8_t>& bytes) {
    FILE* file = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), file);
    // Writing leaves the position at the end, so without this the reader would find no bytes at
    // all.
    rewind(file);
    return file;
}

// Builds the bytes by shifting, so the low byte comes first on any machine: -100 is 0xff9c and
// becomes 9c ff.
std::vector<uint8_t> rawBytes(const std::vector<int16_t>& values) {
    std::vector<uint8_t> out;
    for (int16_t v : values) {
        out.push_back(static_cast<uint8_t>(v & 0xff));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    }
    return out;
}

// Death-test messages are matched as regular expressions; this matches the text itself.
std::string literally(const std::string& text) {
    std::string out;
    for (char ch : text) {
        // Puts a backslash before each character with a special meaning, so "crater.bmp" becomes
        // "crater\.bmp" and its dot matches only a dot.
        if (strchr(".[]()*+?{}|^$\\", ch) != nullptr) out += '\\';
        out += ch;
    }
    return out;
}

class HeightsTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        // Tests that expect slots outside the grid to hold 0 rely on this.
        memset(cells, 0, sizeof cells);
        // The readers are given an open file, so this path need not exist; it is the name their
        // messages print.
        snprintf(viewer.heightPath, PATH_CAP, "%s", "/data/crater.bmp");
    }

    // Must come before a read: a raw file carries no size of its own, and a BMP must match the
    // grid exactly.
    void grid(int cols, int rows) {
        viewer.gridCols = cols;
        viewer.gridRows = rows;
    }

    int16_t height(int col, int row) const { return cells[cellIndex(col, row)].height; }

    // Reads the bytes as a BMP into the current grid. The file is closed here, not by the reader.
    void readBmp(const std::vector<uint8_t>& bytes) {
        FILE* file = fileHolding(bytes);
        readBmpHeights(file);
        fclose(file);
    }

    void readRaw(const std::vector<int16_t>& values) {
        FILE* file = fileHolding(rawBytes(values));
        readRawHeights(file);
        fclose(file);
    }
};

TEST_F(HeightsTest, PixelsEncodeHeights) {
    struct Case {
        int bits;
        std::vector<uint8_t> bytes;
        int16_t height;
    };
    // An 8-bit level gives (level - 128) * 125, so 129 gives 125. A 24-bit pixel is one number
    // with its first byte highest, and its distance from 128 * 65536 is scaled so that half the
    // range is 16000. Fractions are cut towards zero: 127 255 255 and 128 0 1 lie one step either
    // side of the middle and both give 0, while the highest pixel gives 15999.
    const Case cases[] = {
        {8, {0}, -16000},
        {8, {127}, -125},
        {8, {128}, 0},
        {8, {129}, 125},
        {8, {255}, 15875},
        {24, {128, 0, 0}, 0},
        {24, {0, 0, 0}, -16000},
        {24, {255, 255, 255}, 15999},
        {24, {129, 0, 0}, 125},
        {24, {64, 0, 0}, -8000},
        {24, {127, 255, 255}, 0},
        {24, {128, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit pixel " << int(c.bytes[0]));
        grid(1, 1);
        // No case expects 1234, so a reader that writes nothing fails even where the right height
        // is 0.
        cells[0].height = 1234;
        readBmp(makeBmp({1, 1, c.bits, 0, 0, 0xee}, [&](int, int) { return c.bytes; }));
        EXPECT_EQ(height(0, 0), c.height);
        // The conversion functions are checked against the same numbers because later tests use
        // them to work out expected heights.
        EXPECT_EQ(
            c.bits == 8 ? bmpHeight8(c.bytes[0]) : bmpHeight24(c.bytes[0], c.bytes[1], c.bytes[2]),
            c.height);
    }
}

// Every pixel lands on its own cell, whatever the padding after its row and the palette or
// gap before the pixels; the range is fixed whatever the pixels hold.
TEST_F(HeightsTest, BmpRowsFillTheGridFromTheTop) {
    struct Case {
        int bits;
        int width;
        int height;
        uint32_t gap;
    };
    const Case cases[] = {
        {8, 1403, 3, 1024},                 // one padding byte per row, a 256-colour palette
        {8, 1404, 2, 1024},                 // no padding
        {8, 5, 4, 0},       {8, 6, -3, 8},  // top-down
        {24, 1, 3, 0},                      // three pixel bytes and one padding byte
        {24, 7, 2, 0},      {24, 4, -5, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.width << " x " << c.height);
        const int rows = c.height < 0 ? -c.height : c.height;
        grid(c.width, rows);
        // Encode the grid row the pixel belongs to in the pixel, so a misplaced row shows.
        auto gridRow = [&](int fileRow) { return c.height < 0 ? fileRow : rows - 1 - fileRow; };
        auto pixel = [&](int x, int fileRow) {
            // Levels run from 1 to 254, so they never equal the 0xff padding or the zero gap.
            // Column 3 of grid row 2 gets 1 + 17 = 18, and each row starts 7 levels further on, so
            // a shifted row or column shows.
            const uint8_t level = static_cast<uint8_t>(1 + (x + 7 * gridRow(fileRow)) % 254);
            return c.bits == 8 ? std::vector<uint8_t>{level} : std::vector<uint8_t>{level, 3, 5};
        };
        readBmp(makeBmp({c.width, c.height, c.bits, 0, c.gap, 0xff}, pixel));
        for (int r = 0; r < rows; r++) {
            for (int x = 0; x < c.width; x++) {
                // The same formula with the grid row in place of the file row: the result must not
                // depend on the order in which the file stores its rows.
                const uint8_t level = static_cast<uint8_t>(1 + (x + 7 * r) % 254);
                const int16_t want = c.bits == 8 ? bmpHeight8(level) : bmpHeight24(level, 3, 5);
                ASSERT_EQ(height(x, r), want) << "column " << x << " row " << r;
            }
        }
        EXPECT_EQ(viewer.heightMin, -16000.0f);
        EXPECT_EQ(viewer.heightMax, 16000.0f);
    }
}

TEST_F(HeightsTest, ReadersWriteOnlyHeights) {
    grid(2, 2);
    for (int i = 0; i < 2; i++) {
        // Marks the other fields of the two diagonal cells, so the checks below can tell whether a
        // reader overwrites more than the height.
        cells[cellIndex(i, i)] = HeightCell{11, 22, 33, 0};
    }
    readRaw({5, 6, 7, 8});
    EXPECT_EQ(cells[cellIndex(0, 0)].nx, 11);
    EXPECT_EQ(cells[cellIndex(1, 1)].nz, 33);
    // Column-major store from a row-major file.
    EXPECT_EQ(height(0, 0), 5);
    EXPECT_EQ(height(1, 0), 6);
    EXPECT_EQ(height(0, 1), 7);
    EXPECT_EQ(height(1, 1), 8);
    // Slots beyond the grid stay untouched.
    EXPECT_EQ(height(0, 2), 0);
    EXPECT_EQ(height(2, 0), 0);
}

// The readers keep every height as the file holds it; the sea level and the shift change only
// what is drawn, so readings still find a sea floor's own depth, and a NoData point its value.
TEST_F(HeightsTest, SourceHeightsStayThroughTheSeaAndTheShift) {
    // Every slot starts as 0x5555, which no height in this test equals, so a write outside the
    // grid can be seen.
    memset(sourceHeights, 0x55, sizeof sourceHeights);
    const std::vector<int16_t> raw = {-1, -100, 250, -9999, 0, 1076};
    struct Case {
        const char* what;
        int sea;
        bool noData;
        std::vector<int16_t> drawn;  // counted from the lowest real height
    };
    // Without a sea, each height is raised by 9999, the depth of the lowest point. With the sea at
    // 0, points below it are drawn at -500, so -1 becomes -500 + 9999 = 9499. Once -9999 is
    // declared NoData, the lowest real height is -100 and the rise is only 100: 250 becomes 350,
    // points under the sea become -400, and the NoData point is drawn at 0.
    const Case cases[] = {
        {"no sea", -32000, false, {9998, 9899, 10249, 0, 9999, 11075}},
        {"sea at 0", 0, false, {9499, 9499, 10249, 9499, 9999, 11075}},
        {"sea at 0, NoData declared", 0, true, {-400, -400, 350, 0, 100, 1176}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid(3, 2);
        viewer.seaLevel = c.sea;
        viewer.noDataSet = c.noData;
        viewer.noDataValue = -9999;
        viewer.exaggeration = 1;
        setArea(0, 1, 1, 0);
        readRaw(raw);
        // Has to follow the read, because it works on the heights in the cells and replaces them
        // with the drawn ones.
        settleHeights();
        for (int i = 0; i < 6; i++) {
            // The raw list is in row order, so item 4 of this three-column grid is column 1, row
            // 1.
            EXPECT_EQ(sourceHeights[cellIndex(i % 3, i / 3)], raw[i]) << i;
            EXPECT_EQ(height(i % 3, i / 3), c.drawn[i]) << i;
        }
        // Slots beyond the grid keep what they held.
        EXPECT_EQ(sourceHeights[cellIndex(3, 0)], 0x5555);
        EXPECT_EQ(sourceHeights[cellIndex(0, 2)], 0x5555);
    }

    // A BMP's source heights are the levels its pixels encode.
    grid(2, 1);
    readBmp(makeBmp({2, 1, 8, 0, 0, 0}, [](int x, int) {
        return std::vector<uint8_t>{static_cast<uint8_t>(x == 0 ? 129 : 127)};
    }));
    viewer.seaLevel = 0;
    settleHeights();
    EXPECT_EQ(sourceHeights[cellIndex(0, 0)], 125);
    EXPECT_EQ(sourceHeights[cellIndex(1, 0)], -125);
    // A BMP's range always starts at -16000, so heights are raised by 16000. Level 127 is -125,
    // below the sea, and is therefore drawn from -500, which gives 15500.
    EXPECT_EQ(height(1, 0), 16000 - 500);
}

TEST_F(HeightsTest, RawMinimumSkipsZeros) {
    struct Case {
        std::vector<int16_t> values;
        float low;
        float high;
    };
    // The low starts at 20000 and only smaller, non-zero heights lower it; the high starts at
    // -20000 and zeros do count for it. So three zeros give 20000 and 0, three heights of 30000
    // leave the low at 20000, and three of -30000 leave the high at -20000.
    const Case cases[] = {
        {{0, -5, 3}, -5.0f, 3.0f},
        {{0, 5, 3}, 3.0f, 5.0f},
        {{0, 0, 0}, 20000.0f, 0.0f},
        {{-25000, 25000, 7}, -25000.0f, 25000.0f},
        {{30000, 30000, 30000}, 20000.0f, 30000.0f},
        {{-30000, -30000, -30000}, -30000.0f, -20000.0f},
        {{-32768, 32767, 1}, -32768.0f, 32767.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values[0] << " " << c.values[1] << " " << c.values[2]);
        grid(3, 1);
        readRaw(c.values);
        EXPECT_EQ(viewer.heightMin, c.low);
        EXPECT_EQ(viewer.heightMax, c.high);
        EXPECT_EQ(height(1, 0), c.values[1]);
    }
}

// NoData points stay out of the range and are flagged; without a declaration the same value is
// an ordinary height.
TEST_F(HeightsTest, RawNoDataIsFlaggedAndLeftOutOfTheRange) {
    struct Case {
        bool declared;
        std::vector<int16_t> values;
        float low, high;
        // Left empty where nothing is declared, since flags are not compared then.
        std::vector<uint8_t> flags;
    };
    // In the last case only zeros remain beside the NoData points. The low skips zeros and stays
    // at its starting 20000, while the high becomes 0. With 900 declared, the high is 9 although
    // 900 is the largest value in the file.
    const Case cases[] = {
        {true, {-32768, 120, -32768, 547, 300}, 120, 547, {1, 0, 1, 0, 0}},
        {false, {-32768, 120, -32768, 547, 300}, -32768, 547, {}},
        // The declared value may be any height, zero or the highest among them.
        {true, {0, 5, 0, 9, 7}, 5, 9, {1, 0, 1, 0, 0}},
        {true, {900, 5, 900, 9, 7}, 5, 9, {1, 0, 1, 0, 0}},
        {true, {-9999, 0, 0, 0, -9999}, 20000, 0, {1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "declared " << c.declared << ", first " << c.values[0]);
        // The flags are global and outlive a case, so marks from an earlier one could be taken for
        // this one's.
        memset(noDataCells, 0, sizeof noDataCells);
        grid(5, 1);
        viewer.noDataSet = c.declared;
        // Declared cases put their NoData value first, so the table needs no separate column for
        // it.
        viewer.noDataValue = c.declared ? c.values[0] : 0;
        readRaw(c.values);
        EXPECT_EQ(viewer.heightMin, c.low);
        EXPECT_EQ(viewer.heightMax, c.high);
        for (int x = 0; x < 5; x++) {
            EXPECT_EQ(height(x, 0), c.values[x]) << x;
            // Also keeps the empty flags list of the undeclared case from being indexed.
            if (c.declared) {
                EXPECT_EQ(noDataCells[cellIndex(x, 0)], c.flags[x]) << x;
            }
        }
    }
}

// With every point left out there is no height to take a range from, so the reader must stop
// instead of going on with the starting values.
TEST_F(HeightsTest, RawGridOfNothingButNoDataStops) {
    grid(3, 2);
    viewer.noDataSet = true;
    viewer.noDataValue = -9999;
    EXPECT_EXIT(
        {
            if (freopen("/dev/null", "r", stdin) == nullptr) abort();
            readRaw({-9999, -9999, -9999, -9999, -9999, -9999});
        },
        ::testing::ExitedWithCode(1),
        "/data/crater.bmp holds no height but its NoData value -9999 - Press any key");
}

// Every value lands on its own cell, the largest grid and odd widths included.
TEST_F(HeightsTest, RawValuesFillTheGridRowByRow) {
    struct Case {
        int cols;
        int rows;
        // Progress steps expected for the rows, one for every 80 begun: 5 rows give 1 and 90 give
        // 2.
        int steps;
    };
    for (const Case& c : {Case{MAX_GRID, MAX_GRID, 18}, Case{7, 5, 1}, Case{1403, 90, 2}}) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        grid(c.cols, c.rows);
        // The readers add to this count, so it has to start at zero for each case.
        viewer.progressCount = 0;
        std::vector<int16_t> values(c.cols * c.rows);
        for (int y = 0; y < c.rows; y++) {
            // The remainder keeps values between -10000 and 10000, well inside 16 bits. Column 1
            // of row 2 holds 31 + 34 - 10000 = -9935, and the different factors make swapped
            // columns and rows show.
            for (int x = 0; x < c.cols; x++)
                values[y * c.cols + x] = static_cast<int16_t>((x * 31 + y * 17) % 20001 - 10000);
        }
        readRaw(values);
        for (int x = 0; x < c.cols; x++) {
            for (int y = 0; y < c.rows; y++)
                ASSERT_EQ(height(x, y), values[y * c.cols + x]) << x << ", " << y;
        }
        EXPECT_EQ(viewer.progressCount, c.steps);
    }
}

// One step after each row (counted the way the file is read) that is a multiple of 80.
TEST_F(HeightsTest, ProgressCadence) {
    struct Case {
        int rows;
        int steps;
    };
    // Rows count from 0, so 80 rows step only at row 0, 81 also at row 80, and 161 at row 160 as
    // well.
    const Case cases[] = {{1, 1}, {80, 1}, {81, 2}, {161, 3}, {1404, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows");
        grid(2, c.rows);
        viewer.progressCount = 0;
        readRaw(std::vector<int16_t>(2 * c.rows, 1));
        EXPECT_EQ(viewer.progressCount, c.steps) << "raw";
        // Both row orders must give the same count as the raw file.
        for (int32_t height : {c.rows, -c.rows}) {
            viewer.progressCount = 0;
            readBmp(
                makeBmp({2, height, 8, 0, 0, 0}, [](int, int) { return std::vector<uint8_t>{9}; }));
            EXPECT_EQ(viewer.progressCount, c.steps) << "BMP height " << height;
        }
    }
}

TEST_F(HeightsTest, RawFileEndingEarlyStops) {
    grid(4, 3);
    struct Case {
        size_t bytes;
        const char* message;
    };
    // A height takes two bytes, so 23 bytes hold 11 whole heights; the odd byte left over is not
    // counted.
    const Case cases[] = {
        {0, "\n<ERROR> /data/crater.bmp ends after 0 of its 12 heights - Press any key"},
        {23, "\n<ERROR> /data/crater.bmp ends after 11 of its 12 heights - Press any key"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = rawBytes(std::vector<int16_t>(12, 100));
        bytes.resize(c.bytes);
        // The anchors at both ends require the message to be everything the child prints to its
        // error output, not just a part of it.
        EXPECT_EXIT(
            {
                freopen("/dev/null", "r", stdin);
                FILE* file = fileHolding(bytes);
                readRawHeights(file);
            },
            testing::ExitedWithCode(1), "^" + literally(c.message) + "$");
    }
}

TEST_F(HeightsTest, UnusableBmpStops) {
    auto grey = [](int, int) { return std::vector<uint8_t>{200}; };
    auto colour = [](int, int) { return std::vector<uint8_t>{1, 2, 3}; };
    // Both images match the 6 x 4 grid, so each case fails only through what it changes. Their
    // rows take 8 bytes at 8 bits and 20 at 24 bits, padding included.
    const std::vector<uint8_t> good8 = makeBmp({6, 4, 8, 0, 0, 0}, grey);
    const std::vector<uint8_t> good24 = makeBmp({6, 4, 24, 0, 0, 0}, colour);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Takes the bytes by value, so patching one header field leaves the good image intact for the
    // next case. The offsets are those makeBmp writes.
    auto with = [](std::vector<uint8_t> bytes, size_t at, uint32_t v, int size) {
        if (size == 2) {
            put16(bytes, at, v);
        } else {
            put32(bytes, at, v);
        }
        return bytes;
    };
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Some cases are wrong in two ways to fix the order of checks: 32 bits is reported before
    // compression, and a width of 1405 as out of range, not as unlike the grid. The height
    // 0x80000000 has no positive counterpart in 32 bits, yet must print as 2147483648. The part
    // row leaves three full rows of 6 pixels and 10 more bytes, which hold 3 whole pixels, 21 in
    // all.
    const Case cases[] = {
        {"16 bits", with(good8, 28, 16, 2),
         "\n<ERROR> BMP file 16 bits, it must be either 8 or 24 - Press any key"},
        {"bits before compression", with(with(good8, 28, 32, 2), 30, 1, 4),
         "\n<ERROR> BMP file 32 bits, it must be either 8 or 24 - Press any key"},
        {"compressed", with(good8, 30, 1, 4),
         "\n<ERROR> Cannot read compressed BMP files - Press any key"},
        {"zero width", with(good8, 18, 0, 4),
         "\n<ERROR> /data/crater.bmp is a 0 x 4 image, each side must be 1 to 1404 pixels - "
         "Press any key"},
        {"zero height", with(good8, 22, 0, 4),
         "\n<ERROR> /data/crater.bmp is a 6 x 0 image, each side must be 1 to 1404 pixels - "
         "Press any key"},
        {"too wide", with(good8, 18, 1405, 4),
         "\n<ERROR> /data/crater.bmp is a 1405 x 4 image, each side must be 1 to 1404 pixels - "
         "Press any key"},
        {"negative width", with(good8, 18, static_cast<uint32_t>(-6), 4),
         "\n<ERROR> /data/crater.bmp is a -6 x 4 image, each side must be 1 to 1404 pixels - "
         "Press any key"},
        {"too high top-down", with(good24, 22, static_cast<uint32_t>(-100000), 4),
         "\n<ERROR> /data/crater.bmp is a 6 x 100000 image, each side must be 1 to 1404 pixels "
         "- Press any key"},
        {"most negative height", with(good24, 22, 0x80000000u, 4),
         "\n<ERROR> /data/crater.bmp is a 6 x 2147483648 image, each side must be 1 to 1404 "
         "pixels - Press any key"},
        {"other size", with(good8, 18, 5, 4),
         "\n<ERROR> /data/crater.bmp is a 5 x 4 image but the grid is 6 x 4 - Press any key"},
        {"other rows", with(good24, 22, static_cast<uint32_t>(-3), 4),
         "\n<ERROR> /data/crater.bmp is a 6 x 3 image but the grid is 6 x 4 - Press any key"},
        {"offset in header", with(good8, 10, 20, 4),
         "\n<ERROR> /data/crater.bmp puts its pixels at byte 20, inside its 54-byte header - "
         "Press any key"},
        {"short header", cut(good8, 30),
         "\n<ERROR> /data/crater.bmp ends after 30 bytes of its 54-byte BMP header - Press any "
         "key"},
        {"no pixels", cut(good8, 54),
         "\n<ERROR> /data/crater.bmp ends after 0 of its 24 pixels - Press any key"},
        {"part of a row", cut(good24, 54 + 3 * 20 + 10),
         "\n<ERROR> /data/crater.bmp ends after 21 of its 24 pixels - Press any key"},
        {"offset past the end", with(good8, 10, 0xfffffff0u, 4),
         "\n<ERROR> /data/crater.bmp ends after 0 of its 24 pixels - Press any key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid(6, 4);
        EXPECT_EXIT(
            {
                freopen("/dev/null", "r", stdin);
                FILE* file = fileHolding(c.bytes);
                readBmpHeights(file);
            },
            testing::ExitedWithCode(1), "^" + literally(c.message) + "$");
    }
}

// The last row's padding may be cut off; its pixels are all there.
TEST_F(HeightsTest, BmpWithoutFinalPaddingReads) {
    grid(3, 2);
    // Levels run from 130 to 135 in file order, so each pixel has its own height.
    std::vector<uint8_t> bytes = makeBmp({3, 2, 8, 0, 0, 0}, [](int x, int r) {
        return std::vector<uint8_t>{uint8_t(130 + x + 3 * r)};
    });
    // Each row is 3 pixels and one padding byte, so this drops only the padding of the second row.
    bytes.resize(bytes.size() - 1);
    readBmp(bytes);
    // A positive height stores the bottom row first, so the top grid row comes from file row 1,
    // the one that was cut short.
    EXPECT_EQ(height(2, 0), bmpHeight8(130 + 2 + 3));
    EXPECT_EQ(height(0, 1), bmpHeight8(130));
}

}  // namespace

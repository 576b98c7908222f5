/*
 * Checks how the culling step picks and trims the strips to draw, and how its table is read from
 * disk. The code under test works through globals: a test sets the grid, built step, list length
 * and slice fields in viewer, puts skip counts in cullTable, calls cullStrips, and reads
 * culledStrips and culledStripCount back, mostly through walk(). A strip record carries its start
 * column in row, then the offset and count of index entries to draw. The second fixture adds a
 * temporary file, named in viewer.cullPath, from which loadCullTable fills the same table.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/loader.h"
#include "render/cull.h"

namespace {

class CullTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        memset(cullTable, 0, sizeof cullTable);
        memset(culledStrips, 0, sizeof culledStrips);
        // A real walk cannot give -1, so a test that finds 0 afterwards knows cullStrips wrote it.
        // walk() needs that write too, since the count ends its copy.
        culledStripCount = -1;
        viewer.gridCols = 1404;
        viewer.gridRows = 1404;
    }

    // A globe of gridCols columns built at `step` with lists of `length` entries.
    void built(int step, int length, bool wholeGlobe = true) {
        viewer.stripStep = step;
        viewer.builtStep = step;
        viewer.stripLength = length;
        viewer.wholeGlobe = wholeGlobe;
    }

    // The reference points into cullTable itself, so the next walk sees what is written through
    // it. It is fixed by the band and buckets held in viewer when it is called.
    uint8_t (&slice())[CULL_GROUPS][2] {
        return cullTable[viewer.cullBand][viewer.cullLngBucket][viewer.cullLatBucket];
    }

    std::vector<CulledStrip> walk() {
        cullStrips();
        return std::vector<CulledStrip>(culledStrips, culledStrips + culledStripCount);
    }
};

TEST_F(CullTest, AllZeroTableDrawsEveryBuiltStripWhole) {
    struct Case {
        int step, length, strips, seamColumn;
    };
    // Ordinary start columns 0, step, ... below gridCols - step - 1, then the seam row.
    const Case cases[] = {{1, 2808, 1402, 1403}, {2, 1406, 701, 1403}, {3, 938, 467, 1403}};
    // Step 2, for example, starts strips below 1404 - 2 - 1 = 1401, so at 0, 2, ..., 1400, which
    // is 701 of them. The seam adds one more, hence strips + 1 below. It stays at column 1403 for
    // all three steps, though 1403 is no multiple of 2 or 3.
    for (const Case& c : cases) {
        built(c.step, c.length);
        const std::vector<CulledStrip> strips = walk();
        ASSERT_EQ(strips.size(), static_cast<size_t>(c.strips + 1)) << "step " << c.step;
        for (int i = 0; i < c.strips; i++) {
            EXPECT_EQ(strips[i].row, i * c.step);
            EXPECT_EQ(strips[i].offset, 0);
            EXPECT_EQ(strips[i].count, c.length);
        }
        EXPECT_EQ(strips.back().row, c.seamColumn);
        EXPECT_EQ(strips.back().count, c.length);
    }
}

TEST_F(CullTest, ReliefChangedSinceTheTableLeavesNothingOut) {
    built(1, 2808);
    viewer.exaggeration = 10;
    viewer.cullExaggeration = 10;
    for (auto& group : slice()) {
        group[0] = 3;
        group[1] = 5;
    }
    EXPECT_EQ(walk()[0].count, 2808 - 96) << "the relief the table was made for";
    for (int exaggeration : {20, 5}) {
        viewer.exaggeration = exaggeration;
        for (const CulledStrip& s : walk()) {
            EXPECT_EQ(s.offset, 0) << "exaggeration " << exaggeration << " row " << s.row;
            EXPECT_EQ(s.count, 2808) << "exaggeration " << exaggeration << " row " << s.row;
        }
    }
}

TEST_F(CullTest, TrimsByRunsOfSixRowsWithAStrictMinimum) {
    struct Case {
        int step, length, skipStart, skipEnd;
        bool drawn;
        int offset, count;
    };
    // A table byte counts runs of six grid rows, and a run is 12 / step entries, so 3 skipped runs
    // move the offset by 36, 18 or 12 at steps 1, 2 and 3. What is left must exceed 24 / step. At
    // step 2, 100 + 133 runs take 1398 of 1406 entries and leave 8, below 12, while 100 + 132 runs
    // leave 14 and the strip is drawn.
    const Case cases[] = {
        {1, 2808, 3, 5, true, 36, 2808 - 96},
        {2, 1406, 3, 5, true, 18, 1406 - 48},
        {3, 938, 3, 5, true, 12, 938 - 32},
        {3, 938, 1, 0, true, 4, 934},
        {2, 1406, 0, 1, true, 0, 1400},
        // 24 entries left at step 1 (two runs) is not enough; 36 is.
        {1, 2808, 100, 132, false, 0, 0},
        {1, 2808, 100, 131, true, 1200, 36},
        {2, 1406, 100, 133, false, 0, 0},
        {2, 1406, 100, 132, true, 600, 14},
        {3, 938, 100, 133, false, 0, 0},
        {3, 938, 100, 132, true, 400, 10},
        // More trimmed than the strip holds.
        {1, 2808, 255, 255, false, 0, 0},
        {3, 938, 200, 100, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "step " << c.step << " skips " << c.skipStart << "+" << c.skipEnd);
        built(c.step, c.length);
        memset(cullTable, 0, sizeof cullTable);
        // Group 1 holds columns 6 to 11.
        slice()[1][0] = static_cast<uint8_t>(c.skipStart);
        slice()[1][1] = static_cast<uint8_t>(c.skipEnd);
        const std::vector<CulledStrip> strips = walk();
        int inGroup = 0;
        for (const CulledStrip& s : strips) {
            if (s.row < 6 || s.row > 11) {
                EXPECT_EQ(s.offset, 0) << "row " << s.row;
                EXPECT_EQ(s.count, c.length) << "row " << s.row;
                continue;
            }
            inGroup++;
            EXPECT_EQ(s.offset, c.offset) << "row " << s.row;
            EXPECT_EQ(s.count, c.count) << "row " << s.row;
            EXPECT_LE(s.offset + s.count, c.length);
        }
        // Integer division counts the multiples of step from 6 to 11: 11 - 5 = 6 at step 1, 5 - 2
        // = 3 at step 2 and 3 - 1 = 2 at step 3. Without this count a strip missing from the group
        // would go unnoticed by the loop above.
        const int columnsInGroup = (11 / c.step) - (5 / c.step);
        EXPECT_EQ(inGroup, c.drawn ? columnsInGroup : 0);
    }
}

TEST_F(CullTest, ShortListsAreNeverDrawn) {
    // 12 grid rows give 24 entries at step 1, 10 rows give 8 at step 3: nothing to draw.
    const struct {
        int step, length;
        bool drawn;
    } cases[] = {{1, 24, false}, {1, 26, true}, {3, 8, false}, {3, 10, true}, {2, 12, false}};
    // The lengths sit on or just above the limit of 24 / step, that is 24, 12 and 8. The whole
    // walk must come back empty, so the seam strip obeys the same limit.
    for (const auto& c : cases) {
        built(c.step, c.length);
        EXPECT_EQ(walk().empty(), !c.drawn) << "step " << c.step << " length " << c.length;
    }
}

TEST_F(CullTest, SeamOnlyOnAWholeGlobeWithTheLastGroupsEntry) {
    built(1, 2808, false);
    for (const CulledStrip& s : walk())
        EXPECT_LT(s.row, 1402) << "the seam row of a flat patch is never drawn";
    EXPECT_EQ(culledStripCount, 1402);

    built(1, 2808, true);
    // The seam column 1403 falls in group 1403 / 6 = 233. Two runs off the start give offset 24,
    // and 2 + 1 = 3 runs in total take 36 entries from the count.
    slice()[233][0] = 2;
    slice()[233][1] = 1;
    const std::vector<CulledStrip> strips = walk();
    ASSERT_EQ(strips.size(), 1403u);
    EXPECT_EQ(strips.back().row, 1403);
    EXPECT_EQ(strips.back().offset, 24);
    EXPECT_EQ(strips.back().count, 2808 - 36);
    // Columns 1398 to 1401 share group 233 with the seam.
    EXPECT_EQ(strips[1398].offset, 24);
    EXPECT_EQ(strips[1397].offset, 0);
}

TEST_F(CullTest, SmallGridWalksOnlyTheColumnsItsBuildWrote) {
    viewer.gridCols = 20;
    viewer.wholeGlobe = true;
    built(3, 10);
    std::vector<int> rows;
    for (const CulledStrip& s : walk())
        rows.push_back(s.row);
    // Columns 0, 3, ..., 15 (below 20 - 3 - 1), then the seam row 19.
    EXPECT_EQ(rows, (std::vector<int>{0, 3, 6, 9, 12, 15, 19}));
}

TEST_F(CullTest, ReadsTheSliceTheFrameChose) {
    built(1, 2808);
    // The two entries mirror each other, longitude bucket 20 with latitude 0 and the reverse, so a
    // walk that swapped the two indices would read zeros and fail.
    cullTable[2][20][0][0][0] = 10;
    cullTable[0][0][20][0][1] = 20;
    struct Case {
        int band, lng, lat, offset, count;
    };
    const Case cases[] = {
        {2, 20, 0, 120, 2808 - 120}, {0, 0, 20, 0, 2808 - 240}, {1, 5, 5, 0, 2808}};
    for (const Case& c : cases) {
        viewer.cullBand = c.band;
        viewer.cullLngBucket = c.lng;
        viewer.cullLatBucket = c.lat;
        cullStrips();
        EXPECT_EQ(culledStrips[0].offset, c.offset) << c.band << " " << c.lng << " " << c.lat;
        EXPECT_EQ(culledStrips[0].count, c.count) << c.band << " " << c.lng << " " << c.lat;
    }
}

TEST_F(CullTest, AnyTableBytesKeepEveryDrawInsideItsList) {
    // Whatever the file held: every strip sent starts and ends inside its own list and is long
    // enough to be worth its call.
    uint8_t* table = &cullTable[0][0][0][0][0];
    uint32_t state = 12345u;
    for (size_t i = 0; i < sizeof cullTable; i++) {
        state = state * 1664525u + 1013904223u;
        table[i] = static_cast<uint8_t>(state >> 24);
    }
    const struct {
        int cols, step, length;
    } builds[] = {{1404, 1, 2808}, {1404, 2, 1406}, {1404, 3, 938}, {300, 1, 598}, {40, 3, 28}};
    for (const auto& b : builds) {
        viewer.gridCols = b.cols;
        built(b.step, b.length);
        for (int band = 0; band < CULL_BANDS; band++) {
            for (int bucket = 0; bucket < CULL_BUCKETS; bucket++) {
                viewer.cullBand = band;
                viewer.cullLngBucket = bucket;
                // Latitude runs backwards against longitude, so a band is sampled along one
                // diagonal of its slices rather than over all pairs of buckets.
                viewer.cullLatBucket = CULL_BUCKETS - 1 - bucket;
                for (const CulledStrip& s : walk()) {
                    ASSERT_GE(s.offset, 0);
                    ASSERT_GT(s.count, 24 / b.step);
                    ASSERT_LE(s.offset + s.count, b.length) << "row " << s.row;
                    ASSERT_TRUE(s.row == b.cols - 1 || s.row % b.step == 0) << s.row;
                    ASSERT_LT(s.row, b.cols);
                }
            }
        }
    }
}

TEST_F(CullTest, NothingBeforeTheFirstBuild) {
    viewer.wholeGlobe = true;
    cullStrips();
    EXPECT_EQ(culledStripCount, 0);
}

// Writes `bytes` to a fresh file and points cullPath at it.
class CullFileTest : public CullTest {
   protected:
    void SetUp() override {
        CullTest::SetUp();
        char pattern[] = "/tmp/ulvaro-cull-XXXXXX";
        // mkstemp creates the file and replaces the X characters in the array with a unique name.
        // Only that name is needed, because write() opens the file again.
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        path = pattern;
        snprintf(viewer.cullPath, sizeof viewer.cullPath, "%s", path.c_str());
    }
    void TearDown() override { remove(path.c_str()); }

    void write(const std::vector<uint8_t>& bytes) {
        // Opening with "wb" cuts the file to zero length, so a loop can write a short case without
        // an old tail, and an empty vector still leaves a file that exists.
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    std::string load() {
        // A non-zero start lets a test tell a spinner count that was reset to 0 after a read from
        // one that was left untouched.
        viewer.progressCount = 7;
        ::testing::internal::CaptureStdout();
        loadCullTable();
        return ::testing::internal::GetCapturedStdout();
    }

    static std::vector<uint8_t> pattern(size_t size) {
        std::vector<uint8_t> bytes(size);
        // On its own i * 7 repeats after 256 bytes, so data shifted by 256 would still match.
        // Adding i / 251 breaks that: byte 0 is 0, while byte 256 is (1792 + 1) % 256 = 1.
        for (size_t i = 0; i < size; i++)
            bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) % 256);
        return bytes;
    }

    std::string path;
};

TEST_F(CullFileTest, BytesFillTheTableInIndexOrder) {
    const std::vector<uint8_t> bytes = pattern(sizeof cullTable);
    write(bytes);
    EXPECT_EQ(load(), "Loading " + path + "  \b\n");
    EXPECT_EQ(viewer.progressCount, 0);
    struct Index {
        int band, lng, lat, group, byte;
    };
    const Index probes[] = {{0, 0, 0, 0, 0},    {0, 0, 0, 0, 1},    {0, 0, 0, 233, 1},
                            {0, 0, 1, 0, 0},    {0, 1, 0, 0, 0},    {1, 0, 0, 0, 0},
                            {1, 7, 13, 100, 1}, {2, 20, 20, 233, 1}};
    for (const Index& i : probes) {
        // Spells out the flat file order, in which the skip byte changes fastest and the band
        // slowest. Probe {1, 7, 13, 100, 1} gives ((28 * 21 + 13) * 234 + 100) * 2 + 1 = 281469.
        const size_t at =
            ((((static_cast<size_t>(i.band) * 21 + i.lng) * 21 + i.lat) * 234 + i.group) * 2) +
            i.byte;
        EXPECT_EQ(cullTable[i.band][i.lng][i.lat][i.group][i.byte], bytes[at]) << at;
    }
    EXPECT_EQ(memcmp(cullTable, bytes.data(), sizeof cullTable), 0);
}

TEST_F(CullFileTest, ShortFileLeavesTheRestZeroAndLongFileStopsAtTheTable) {
    const struct {
        size_t size;
    } cases[] = {{0}, {1}, {1000}, {sizeof cullTable - 1}, {sizeof cullTable + 5000}};
    for (const auto& c : cases) {
        memset(cullTable, 0, sizeof cullTable);
        const std::vector<uint8_t> bytes = pattern(c.size);
        write(bytes);
        load();
        const uint8_t* table = &cullTable[0][0][0][0][0];
        const size_t kept = c.size < sizeof cullTable ? c.size : sizeof cullTable;
        if (kept > 0) {
            EXPECT_EQ(memcmp(table, bytes.data(), kept), 0) << c.size;
        }
        size_t nonZero = 0;
        for (size_t i = kept; i < sizeof cullTable; i++)
            nonZero += table[i] != 0;
        EXPECT_EQ(nonZero, 0u) << c.size;
    }
}

TEST_F(CullFileTest, MissingFileWarnsWaitsAndLeavesTheTableZero) {
    remove(path.c_str());
    // The loader asks for a key after its error. Input from /dev/null gives end of file at once,
    // so the test does not wait for a person.
    FILE* in = freopen("/dev/null", "r", stdin);
    ASSERT_NE(in, nullptr);
    ::testing::internal::CaptureStderr();
    const std::string out = load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\n<ERROR> Cannot open file - Press any key\n");
    EXPECT_EQ(out, "Loading " + path + " ");
    EXPECT_EQ(viewer.progressCount, 7) << "the spinner is reset only after a read";
    const uint8_t* table = &cullTable[0][0][0][0][0];
    size_t nonZero = 0;
    for (size_t i = 0; i < sizeof cullTable; i++)
        nonZero += table[i] != 0;
    EXPECT_EQ(nonZero, 0u);
}

}  // namespace

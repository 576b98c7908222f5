/*
 * Runs formatProfileCsv on hand-made samples and compares the whole text, header included, with
 * what is expected. The first test formats one sample at a time to pin down the number formats;
 * the second formats several to check their order and the refusals. The formatter returns the
 * length of the text, or -1 when the text does not fit.
 */
#include "data/profile_csv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProfileCsvTest, HeaderRowsAndGaps) {
    struct Case {
        const char* what;
        ProfileSample sample;
        const char* row;
    };
    // The doubles print with six decimals and the float with one, so 1234.56 becomes 1234.6. A
    // true flag empties the last column but keeps its comma, so a row has four columns either way.
    const Case cases[] = {
        {"plain",
         {12.5, -104.25, 33.125, 1234.56f, false},
         "12.500000,-104.250000,33.125000,1234.6\n"},
        {"no data keeps position, empties height",
         {3.0, 10.0, -20.0, 999.0f, true},
         "3.000000,10.000000,-20.000000,\n"},
        {"round-off below zero prints as zero",
         {-0.0000001, -0.0000001, -0.0000002, -0.04f, false},
         "0.000000,0.000000,0.000000,0.0\n"},
        // Two points of a fine grid apart: the metre the HUD rounds to, and the millimetre.
        {"distances to the millimetre",
         {0.0742356, -84.41248, 36.73328, 412.0f, false},
         "0.074236,-84.412480,36.733280,412.0\n"},
        {"real negatives keep their sign",
         {0.0, -180.0, -90.0, -8000.0f, false},
         "0.000000,-180.000000,-90.000000,-8000.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[256];
        const int length = formatProfileCsv(&c.sample, 1, out, sizeof out);
        const std::string expected = std::string(PROFILE_CSV_HEADER) + c.row;
        EXPECT_EQ(std::string(out), expected);
        // The returned length leaves out the terminating zero, as std::string::size does.
        EXPECT_EQ(length, static_cast<int>(expected.size()));
    }
}

TEST(ProfileCsvTest, RowsInOrderAndNoPartialTextWhenFull) {
    const ProfileSample samples[] = {
        {0.0, 1.0, 2.0, 10.0f, false},
        {0.5, 1.5, 2.5, 0.0f, true},
        {1.0, 2.0, 3.0, 30.0f, false},
    };
    char out[256];
    const std::string full = std::string(PROFILE_CSV_HEADER) +
                             "0.000000,1.000000,2.000000,10.0\n"
                             "0.500000,1.500000,2.500000,\n"
                             "1.000000,2.000000,3.000000,30.0\n";
    EXPECT_EQ(formatProfileCsv(samples, 3, out, sizeof out), static_cast<int>(full.size()));
    EXPECT_EQ(std::string(out), full);
    // One byte short of the text and its terminator: refused, nothing half-written.
    EXPECT_EQ(formatProfileCsv(samples, 3, out, static_cast<int>(full.size())), -1);
    EXPECT_EQ(std::string(out), "");
    // Even with no samples the header has to fit, and 8 bytes are too few for it.
    EXPECT_EQ(formatProfileCsv(samples, 0, out, 8), -1);
    // Coordinates no real area has do not overrun a row's room.
    const ProfileSample absurd = {1e300, 1e300, 0.0, 0.0f, false};
    char row[PROFILE_CSV_ROW_CAP + 64];
    // In fixed notation 1e300 has 301 digits before its point.
    EXPECT_EQ(formatProfileCsv(&absurd, 1, row, sizeof row), -1);
}

}  // namespace

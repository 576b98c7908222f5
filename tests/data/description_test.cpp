/*
 * Checks how description text becomes the area, the exact bounds, the radius and the NoData
 * setting held in the shared viewer. Some tests hand text straight to the parser and look at the
 * conversion count and the raw bounds. Others write the text to a temporary file and run the full
 * reader, which also checks the values and ends the program with code 1 when they cannot be used.
 * Since results land in one global, the fixture resets it before each test, and loops whose cases
 * rely on starting values reset it again. Cases that must stop run in a death test's child
 * process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/description.h"
#include "data/loader.h"

namespace {

class DescriptionTest : public ::testing::Test {
   protected:
    void SetUp() override { resetProgramState(); }
    // Returns how many values were converted, the leading word included, so "Area 1 2 x 4" gives
    // 3.
    int parse(const std::string& text) { return parseDescription(text.data(), text.size()); }
};

// A first word starting with a capital P makes its first number a half-width: 30 gives west -30,
// east 30, north 30 and south -30, whatever numbers follow. A small p is an ordinary word, so
// there the four numbers are taken as they stand. The length of the word must not disturb the
// numbers after it.
TEST_F(DescriptionTest, AreaBoundsAndTheCapitalPRule) {
    struct Case {
        const char* text;
        int converted, west, east, north, south;
    };
    const Case cases[] = {
        {"Globe -180 180 90 -90 0 0 0 0 0.0 0.0 0.0", 12, -180, 180, 90, -90},
        {"P 30 1 2 3 4 5 6 7 8 9 10", 12, -30, 30, 30, -30},
        {"Polar 30 -1 -2 -3", 5, -30, 30, 30, -30},
        {"p 30 1 2 3", 5, 30, 1, 2, 3},
        {"  \n Area\t10\n20 30 40", 5, 10, 20, 30, 40},
        {"AnAreaWordMuchLongerThanNineteenCharacters 1 2 3 4", 5, 1, 2, 3, 4},
        {"Area 1 2 x 4", 3, 1, 2, 0, 0},
        {"", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Short texts leave some bounds unset, so each case has to start from zeros and not from
        // the bounds of the case before it.
        SetUp();
        EXPECT_EQ(parse(c.text), c.converted) << c.text;
        EXPECT_EQ(viewer.areaWest, c.west) << c.text;
        EXPECT_EQ(viewer.areaEast, c.east) << c.text;
        EXPECT_EQ(viewer.areaNorth, c.north) << c.text;
        EXPECT_EQ(viewer.areaSouth, c.south) << c.text;
    }
}

TEST_F(DescriptionTest, WholeGlobeNeedsTheFullAreaAndTheSphereFlag) {
    struct Case {
        int west, east, north, south, sphere;
        bool whole;
    };
    // Both -180 to 180 and 0 to 360 span the full 360 degrees and count as whole. The flag must be
    // exactly 1, as 2 is refused.
    const Case cases[] = {
        {-180, 180, 90, -90, 1, true},
        {-180, 180, 90, -90, 0, false},
        {0, 360, 90, -90, 1, true},
        {-180, 180, 80, -90, 1, false},
        {-90, 90, 90, -90, 1, false},
        {-180, 180, 90, -90, 2, false},
        // Differences of bounds at the ends of int must not wrap round.
        {INT_MIN, INT_MAX, INT_MAX, INT_MIN, 1, false},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX, 1, false},
    };
    for (const Case& c : cases) {
        // The fields are set directly because the full reader would refuse bounds such as INT_MIN
        // before they got here.
        viewer.areaWest = c.west;
        viewer.areaEast = c.east;
        viewer.areaNorth = c.north;
        viewer.areaSouth = c.south;
        viewer.sphereFlag = c.sphere;
        EXPECT_EQ(isWholeGlobe(), c.whole) << c.west << " " << c.east << " " << c.sphere;
    }
    // A P area is never a whole globe.
    parse("P 180 0 0 0");
    // Set after the parse, so the flag is certain to be 1 and only the area, now -180 180 180
    // -180, can make the answer false.
    viewer.sphereFlag = 1;
    EXPECT_FALSE(isWholeGlobe());
}

// Runs the full reader on a text. The path is a writable array because mkstemp replaces the X
// characters in place, and viewer.descriptionPath then names the new file.
void readDescriptionText(const std::string& text) {
    char path[] = "/tmp/ulvaro-description-XXXXXX";
    int fd = mkstemp(path);
    // Aborting ends with a signal, so a failed setup cannot pass for the exit code 1 that the
    // death tests expect.
    if (fd < 0) abort();
    FILE* f = fdopen(fd, "w");
    fputs(text.c_str(), f);
    // Closing flushes the text to disk, which has to happen before the reader opens the file by
    // its path.
    fclose(f);
    snprintf(viewer.descriptionPath, PATH_CAP, "%s", path);
    // Reads from /dev/null end at once, so a "Press any key" prompt cannot hold up the test.
    if (freopen("/dev/null", "r", stdin) == nullptr) abort();
    readDescription();
}

TEST_F(DescriptionTest, UnusableDescriptionsStop) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The counts include the word, so "Area 1 2 3" holds 4 values. "P 0" makes north and south
    // both 0, and -2147483648 has no positive counterpart in int, so its two bounds come out equal
    // as well. 4294967333 is 2^32 + 37: wrapped, it would pass for latitude 37. The number after
    // the four bounds is held to the range of int too.
    const Case cases[] = {
        {"Area 1 2 3", "holds 4 of the 5 values an area needs - Press any key"},
        {"", "holds 0 of the 5 values"},
        {"Area -10 10 5 5 0 0 0 0", "has north bound 5 equal to south bound 5 - Press any key"},
        {"P 0 1 2 3", "has north bound 0 equal to south bound 0"},
        {"P -2147483648 0 0 0", "has north bound -2147483648 equal to south bound -2147483648"},
        {"P", "holds 1 of the 2 values a P area needs, the word and one bound - Press any key"},
        // Numbers past int stop instead of wrapping round.
        {"Area 1 2 4294967333 4", "holds 4294967333, which does not fit an integer"},
        {"Area 1 2 3 -2147483649", "holds -2147483649, which does not fit an integer"},
        {"Area 1 2 3 4 99999999999 0 0 0", "holds 99999999999, which does not fit"},
        // Bounds are real degrees.
        {"Area -361 0 10 0", "has longitude -361 outside -360 to 360 - Press any key"},
        {"Area 0 361 10 0", "has longitude 361 outside -360 to 360"},
        {"Area 0 10 91 0", "has latitude 91 outside -90 to 90"},
        {"P 91", "has latitude 91 outside -90 to 90"},
    };
    for (const Case& c : cases) {
        // The message is a regular expression searched for in the child's error output, so a case
        // may give only part of it.
        EXPECT_EXIT(readDescriptionText(c.text), ::testing::ExitedWithCode(1), c.message) << c.text;
    }
}

TEST_F(DescriptionTest, PAreaNeedsOnlyItsWordAndOneBound) {
    readDescriptionText("P 30\n");
    EXPECT_EQ(viewer.areaWest, -30);
    EXPECT_EQ(viewer.areaEast, 30);
    EXPECT_EQ(viewer.areaNorth, 30);
    EXPECT_EQ(viewer.areaSouth, -30);
}

TEST_F(DescriptionTest, ExtrasLineSetsExactBoundsRadiusAndNoData) {
    struct Case {
        const char* text;
        bool extras;
        double west, east, north, south, radius;
        bool noData;
        int noDataValue;
    };
    // The case with west=-100 and north=35 lies exactly one degree outside on every side, which
    // shows that the limit itself is allowed. A line with only a unit still counts as extras but
    // leaves the bounds and radius at their defaults.
    const Case cases[] = {
        // Without extras the whole degrees are the exact bounds and Mars the body.
        {"Area -99 -98 34 33 0 0 0 0 0 0 0\n", false, -99, -98, 34, 33, 3397, false, 0},
        {"Area -99 -98 34 33\nwest=-98.2504 east=-98.1596 north=33.3004 south=33.2096"
         " radius_km=6371.0088 nodata=-32768 unit=metre\n",
         true, -98.2504, -98.1596, 33.3004, 33.2096, 6371.0088, true, -32768},
        // Any order, any blanks, one item alone; the bounds may lie up to a degree outside.
        {"Area -99 -98 34 33\n\tnodata=0   radius_km=1737.4", true, -99, -98, 34, 33, 1737.4, true,
         0},
        {"Area -99 -98 34 33\nsouth=32 north=35 east=-97 west=-100", true, -100, -97, 35, 32, 3397,
         false, 0},
        {"Area 0 10 10 0\nunit=foot", true, 0, 10, 10, 0, 3397, false, 0},
    };
    for (const Case& c : cases) {
        // Needed because a NoData value declared by one case would otherwise still be set in the
        // next, which expects none.
        SetUp();
        readDescriptionText(c.text);
        EXPECT_EQ(viewer.descriptionExtras, c.extras) << c.text;
        // Doubles are compared exactly, so reading -98.2504 must give the same double as the
        // literal in the table.
        EXPECT_EQ(viewer.exactWest, c.west) << c.text;
        EXPECT_EQ(viewer.exactEast, c.east) << c.text;
        EXPECT_EQ(viewer.exactNorth, c.north) << c.text;
        EXPECT_EQ(viewer.exactSouth, c.south) << c.text;
        EXPECT_EQ(viewer.bodyRadiusKm, c.radius) << c.text;
        EXPECT_EQ(viewer.noDataSet, c.noData) << c.text;
        EXPECT_EQ(viewer.noDataValue, c.noDataValue) << c.text;
    }
}

TEST_F(DescriptionTest, ExtrasWrittenByTheWriterReadBack) {
    DescriptionExtras extras = {true, -98.25, -98.15, 33.3, 33.2, true, 6371.0, true, -9999, "ft"};
    char text[512];
    // An ASSERT, because after a failed format the buffer would hold nothing fit to read back.
    ASSERT_TRUE(formatDescription(text, sizeof text, false, -99, -98, 34, 33, extras));
    readDescriptionText(text);
    EXPECT_EQ(viewer.areaWest, -99);
    EXPECT_EQ(viewer.exactEast, -98.15);
    EXPECT_EQ(viewer.exactSouth, 33.2);
    EXPECT_EQ(viewer.bodyRadiusKm, 6371.0);
    EXPECT_EQ(viewer.noDataValue, -9999);
}

TEST_F(DescriptionTest, UnknownExtrasNameWarnsAndIsSkipped) {
    testing::internal::CaptureStderr();
    readDescriptionText("Area 0 10 10 0\ncolour=red radius_km=100\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    // The temporary path is known only after the call, so the expected warning is built from the
    // viewer here.
    EXPECT_NE(errors.find("<WARNING> " + std::string(viewer.descriptionPath) +
                          " has the unknown item colour=red, skipped"),
              std::string::npos)
        << errors;
    // The radius stands after the unknown item, so this shows that reading goes on past it.
    EXPECT_EQ(viewer.bodyRadiusKm, 100.0);
}

TEST_F(DescriptionTest, MalformedOrContradictingExtrasStop) {
    struct Case {
        const char* extras;
        const char* message;
    };
    // Number cases give all four bounds, so the count of bounds cannot be what stops them. With
    // the area 0 10 10 0, east=11.01 is 1.01 degrees outside and is refused. Equal north and south
    // are refused too. Parentheses are escaped because the messages are regular expressions.
    const Case cases[] = {
        {"radius_km nodata=5", "has \"radius_km\" where a name=value pair belongs - Press any key"},
        {"=5", "has \"=5\" where a name=value pair belongs"},
        {"west=1 east=9 north=9 south=x1", "has south=x1, which is not a number - Press any key"},
        {"west=1 east=9 north=9 south=1.5.2", "has south=1.5.2, which is not a number"},
        {"west=nan east=9 north=9 south=1", "has west=nan, which is not a number"},
        {"west=1 east=inf north=9 south=1", "has east=inf, which is not a number"},
        {"west=1 east=9 north=9 south=", "has south=, which is not a number"},
        {"radius_km=0", "has radius_km=0, the radius must be a positive number of km"},
        {"radius_km=-3397", "has radius_km=-3397, the radius must be a positive"},
        {"radius_km=1e999", "has radius_km=1e999, the radius must be a positive"},
        {"radius_km=nan", "has radius_km=nan, the radius must be a positive"},
        {"nodata=32768", "has nodata=32768, which is not a 16-bit height"},
        {"nodata=-1.5", "has nodata=-1.5, which is not a 16-bit height"},
        {"unit=", "has unit=, the unit must be one word of 1 to 31 characters"},
        {"radius_km=1 radius_km=2", "gives radius_km twice - Press any key"},
        {"west=1 east=9",
         "gives 2 of the exact bounds west, east, north and south, all four or none"},
        // The exact bounds must agree with the whole degrees 0 10 10 0 within a degree.
        {"west=-1.5 east=9 north=9 south=1",
         "has exact bounds \\(N S E W\\) 9.000000 1.000000 9.000000 -1.500000 more than a degree"
         " outside its area 10 0 10 0"},
        {"west=1 east=11.01 north=9 south=1", "more than a degree outside its area"},
        {"west=1 east=9 north=11.5 south=1", "more than a degree outside its area"},
        {"west=1 east=9 north=9 south=-1.25", "more than a degree outside its area"},
        {"west=1 east=9 north=2 south=3",
         "has exact north 2.000000 not above exact south 3.000000 - Press any key"},
        {"west=1 east=9 north=3 south=3", "has exact north 3.000000 not above exact south"},
        {"west=5 east=4 north=9 south=1",
         "has exact east 4.000000 not east of exact west 5.000000"},
    };
    for (const Case& c : cases) {
        // The first line is a complete, valid area, so the extras on the second line are the only
        // reason to stop.
        EXPECT_EXIT(readDescriptionText(std::string("Area 0 10 10 0 0 0 0 0 0 0 0\n") + c.extras),
                    ::testing::ExitedWithCode(1), c.message)
            << c.extras;
    }
}

TEST_F(DescriptionTest, MissingDescriptionStops) {
    strcpy(viewer.descriptionPath, "/nonexistent-folder/crater.ini");
    // This test does not go through readDescriptionText, so it has to redirect stdin itself,
    // inside the child.
    EXPECT_EXIT(
        {
            if (freopen("/dev/null", "r", stdin) == nullptr) abort();
            readDescription();
        },
        ::testing::ExitedWithCode(1), "\n<ERROR> Cannot open file - Press any key");
}

}  // namespace

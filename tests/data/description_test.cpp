#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "app/viewer_state.h"
#include "data/description.h"
#include "data/loader.h"

namespace {

class DescriptionTest : public ::testing::Test {
   protected:
    void SetUp() override { resetProgramState(); }
    int parse(const std::string& text) { return parseDescription(text.data(), text.size()); }
};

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
        viewer.areaWest = c.west;
        viewer.areaEast = c.east;
        viewer.areaNorth = c.north;
        viewer.areaSouth = c.south;
        viewer.sphereFlag = c.sphere;
        EXPECT_EQ(isWholeGlobe(), c.whole) << c.west << " " << c.east << " " << c.sphere;
    }
    // A P area is never a whole globe.
    parse("P 180 0 0 0");
    viewer.sphereFlag = 1;
    EXPECT_FALSE(isWholeGlobe());
}

void readDescriptionText(const std::string& text) {
    char path[] = "/tmp/ulvaro-description-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) abort();
    FILE* f = fdopen(fd, "w");
    fputs(text.c_str(), f);
    fclose(f);
    snprintf(viewer.descriptionPath, PATH_CAP, "%s", path);
    if (freopen("/dev/null", "r", stdin) == nullptr) abort();
    readDescription();
}

TEST_F(DescriptionTest, UnusableDescriptionsStop) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"Area 1 2 3", "holds 4 of the 5 values an area needs - Press any key"},
        {"", "holds 0 of the 5 values"},
        {"Area -10 10 5 5 0 0 0 0", "has north bound 5 equal to south bound 5 - Press any key"},
        {"P 0 1 2 3", "has north bound 0 equal to south bound 0"},
        {"P -2147483648 0 0 0", "has north bound -2147483648 equal to south bound -2147483648"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(readDescriptionText(c.text), ::testing::ExitedWithCode(1), c.message) << c.text;
    }
}

TEST_F(DescriptionTest, MissingDescriptionStops) {
    strcpy(viewer.descriptionPath, "/nonexistent-folder/crater.ini");
    EXPECT_EXIT(
        {
            if (freopen("/dev/null", "r", stdin) == nullptr) abort();
            readDescription();
        },
        ::testing::ExitedWithCode(1), "\n<ERROR> Cannot open file - Press any key");
}

}  // namespace

#include "ui/profile.h"

#include <cmath>
#include <vector>

#include "mesh/geo.h"
#include "tests/ui/ui_fixture.h"
#include "ui/hud.h"
#include "ui/markers.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RAD = PI / 180.0;

// Great-circle distance by the haversine on a sphere of the given radius.
double haversineKm(double lng1, double lat1, double lng2, double lat2, double radius) {
    const double s1 = std::sin((lat2 - lat1) * RAD / 2);
    const double s2 = std::sin((lng2 - lng1) * RAD / 2);
    const double h = s1 * s1 + std::cos(lat1 * RAD) * std::cos(lat2 * RAD) * s2 * s2;
    return 2 * radius * std::asin(std::sqrt(h));
}

// The midpoint of the great circle from the initial bearing's spherical triangle, not from
// interpolated vectors.
void greatCircleMidpoint(double lng1, double lat1, double lng2, double lat2, double* lng,
                         double* lat) {
    const double p1 = lat1 * RAD;
    const double p2 = lat2 * RAD;
    const double dl = (lng2 - lng1) * RAD;
    const double bx = std::cos(p2) * std::cos(dl);
    const double by = std::cos(p2) * std::sin(dl);
    *lat = std::atan2(std::sin(p1) + std::sin(p2),
                      std::sqrt((std::cos(p1) + bx) * (std::cos(p1) + bx) + by * by)) /
           RAD;
    *lng = lng1 + std::atan2(by, std::cos(p1) + bx) / RAD;
}

class ProfileTest : public UiTest {
   protected:
    void SetUp() override {
        UiTest::SetUp();
        memset(noDataCells, 0, sizeof noDataCells);
        viewer.bodyRadiusKm = 3397.0;
        viewer.markerCount = 2;
    }

    // A grid of one degree per column and per row, heights 10 x col + 3 x row above -500 m, so
    // that bilinear sampling is exact and every sample's height names its grid position.
    void setArea(int cols, int rows, int sphere, double west, double east, double north,
                 double south) {
        viewer.gridCols = cols;
        viewer.gridRows = rows;
        viewer.sphereFlag = sphere;
        viewer.areaWest = static_cast<int>(std::floor(west));
        viewer.areaEast = static_cast<int>(std::ceil(east));
        viewer.areaNorth = static_cast<int>(std::ceil(north));
        viewer.areaSouth = static_cast<int>(std::floor(south));
        viewer.exactWest = west;
        viewer.exactEast = east;
        viewer.exactNorth = north;
        viewer.exactSouth = south;
        viewer.wholeGlobe = sphere == 1 && east - west == 360.0 && north - south == 180.0;
        viewer.heightMin = -500.0f;
        for (int c = 0; c < cols; c++) {
            for (int r = 0; r < rows; r++) {
                cells[cellIndex(c, r)].height = static_cast<int16_t>(10 * c + 3 * r);
                sourceHeights[cellIndex(c, r)] = static_cast<int16_t>(10 * c + 3 * r - 500);
            }
        }
    }

    void setMarkers(int c1, int r1, int c2, int r2) {
        viewer.markerCol[0] = c1;
        viewer.markerRow[0] = r1;
        viewer.markerCol[1] = c2;
        viewer.markerRow[1] = r2;
    }

    static double hudDistance() {
        double lng1, lat1, lng2, lat2, a;
        markerPosition(0, &lng1, &lat1);
        markerPosition(1, &lng2, &lat2);
        return markerDistance(lng1, lat1, lng2, lat2, &a);
    }

    ElevationProfile profile;
};

TEST_F(ProfileTest, GreatCircleOnASphereAgreesWithSphericalTrigonometry) {
    struct Case {
        const char* what;
        int c1, r1, c2, r2;
    };
    // A 360 x 180 globe: column c is longitude c - 180, row r latitude 90 - r.
    const Case cases[] = {
        {"across both hemispheres", 100, 40, 250, 120},
        {"along the equator", 30, 90, 120, 90},
        {"along a meridian", 200, 20, 200, 150},
        {"high north, the path bends poleward", 10, 15, 130, 15},
    };
    setArea(360, 180, 1, -180, 180, 90, -90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setMarkers(c.c1, c.r1, c.c2, c.r2);
        buildProfile(&profile);
        const double lng1 = c.c1 - 180.0, lat1 = 90.0 - c.r1;
        const double lng2 = c.c2 - 180.0, lat2 = 90.0 - c.r2;
        const double length = haversineKm(lng1, lat1, lng2, lat2, 3397.0);
        ASSERT_GE(profile.count, 2);
        const ProfileSample& first = profile.samples[0];
        const ProfileSample& last = profile.samples[profile.count - 1];
        EXPECT_NEAR(profile.lengthKm, length, 0.1);
        EXPECT_EQ(last.distanceKm, hudDistance());
        EXPECT_EQ(first.distanceKm, 0.0);
        EXPECT_DOUBLE_EQ(first.longitude, lng1);
        EXPECT_DOUBLE_EQ(first.latitude, lat1);
        EXPECT_DOUBLE_EQ(last.longitude, lng2);
        EXPECT_DOUBLE_EQ(last.latitude, lat2);
        // One sample per degree of arc, the grid's spacing.
        const double spacing = 3397.0 * RAD;
        EXPECT_EQ(profile.count - 1, static_cast<int>(std::ceil(length / spacing - 1e-6)));

        double midLng, midLat;
        greatCircleMidpoint(lng1, lat1, lng2, lat2, &midLng, &midLat);
        double nearest = 1e9;
        for (int i = 0; i < profile.count; i++) {
            const ProfileSample& s = profile.samples[i];
            const double d = haversineKm(s.longitude, s.latitude, midLng, midLat, 3397.0);
            if (d < nearest) nearest = d;
            // Heights are those of the sample's own position on the grid.
            ASSERT_FALSE(s.noData) << i;
            const double col = s.longitude + 180.0;
            const double row = 90.0 - s.latitude;
            EXPECT_NEAR(s.height, 10 * col + 3 * row - 500.0, 0.01) << i;
            // Distances grow evenly and each sample lies that far along the circle.
            EXPECT_NEAR(haversineKm(lng1, lat1, s.longitude, s.latitude, 3397.0), s.distanceKm, 0.1)
                << i;
        }
        EXPECT_LE(nearest, spacing / 2);
    }
}

TEST_F(ProfileTest, WholeGlobePathAcrossTheSeamKeepsItsHeights) {
    setArea(360, 180, 1, -180, 180, 90, -90);
    // Either side of the last and first columns, and off the rows: the short way crosses the
    // seam with samples between column 359 and column 0.
    setMarkers(358, 90, 1, 92);
    buildProfile(&profile);
    EXPECT_NEAR(profile.lengthKm, haversineKm(178, 0, -179, -2, 3397.0), 0.1);
    int betweenSeam = 0;
    for (int i = 0; i < profile.count; i++) {
        const ProfileSample& s = profile.samples[i];
        ASSERT_FALSE(s.noData) << i;
        // Bilinear over the grid closed round the globe: column 360 is column 0.
        const double col = std::fmod(s.longitude + 180.0 + 360.0, 360.0);
        const double row = 90.0 - s.latitude;
        const int c0 = static_cast<int>(col);
        const int r0 = static_cast<int>(row);
        const double fc = col - c0, fr = row - r0;
        auto h = [](int c, int r) { return 10.0 * (c % 360) + 3.0 * r; };
        const double expected = (1 - fc) * (1 - fr) * h(c0, r0) + fc * (1 - fr) * h(c0 + 1, r0) +
                                (1 - fc) * fr * h(c0, r0 + 1) + fc * fr * h(c0 + 1, r0 + 1);
        EXPECT_NEAR(s.height, expected - 500.0, 0.05) << i;
        if (c0 == 359 && fc > 0.0) betweenSeam++;
    }
    EXPECT_GT(betweenSeam, 0);
}

TEST_F(ProfileTest, LongPathOnAFineGridStaysWithinTheStore) {
    // A one-degree band round the equator on the largest grid: half way round at the band's
    // own spacing would take a quarter of a million samples.
    setArea(MAX_GRID, MAX_GRID, 1, -180, 180, 0.5, -0.5);
    setMarkers(1, 702, 703, 702);
    buildProfile(&profile);
    ASSERT_EQ(profile.count, MAX_PROFILE_SAMPLES);
    const ProfileSample& last = profile.samples[profile.count - 1];
    EXPECT_DOUBLE_EQ(last.longitude, gridLongitude(703));
    EXPECT_DOUBLE_EQ(last.latitude, gridLatitude(702));
    EXPECT_EQ(last.distanceKm, hudDistance());
}

TEST_F(ProfileTest, StraightLineOnAPatch) {
    // 21 x 11 points over 2.1 x 1.1 degrees: 0.1 degrees per column and per row.
    setArea(21, 11, 0, 10.0, 12.1, 45.0, 43.9);
    setMarkers(2, 3, 17, 8);
    buildProfile(&profile);
    ASSERT_EQ(profile.count, 16);  // the longer side of the line, one column per sample
    for (int i = 0; i < profile.count; i++) {
        const ProfileSample& s = profile.samples[i];
        const double col = 2 + i;
        const double row = 3 + i / 3.0;
        EXPECT_NEAR(s.longitude, 10.0 + 0.1 * col, 1e-9) << i;
        EXPECT_NEAR(s.latitude, 45.0 - 0.1 * row, 1e-9) << i;
        EXPECT_NEAR(s.height, 10 * col + 3 * row - 500.0, 0.01) << i;
        EXPECT_NEAR(s.distanceKm, profile.lengthKm * i / 15, 1e-9) << i;
    }
    EXPECT_EQ(profile.samples[15].distanceKm, hudDistance());
    EXPECT_TRUE(profile.anyHeight);
    EXPECT_FLOAT_EQ(profile.lowest, 20 + 9 - 500);
    EXPECT_FLOAT_EQ(profile.highest, 170 + 24 - 500);
}

// With exact bounds, the cells' edges, each point is its cell's centre: the samples stand half
// a cell in, and read the heights the file holds whatever the sea level drew.
TEST_F(ProfileTest, CellCentresReadTheSourceHeights) {
    setArea(21, 11, 0, 10.0, 12.1, 45.0, 43.9);
    viewer.cellCentres = true;
    for (int c = 0; c < 21; c++)
        for (int r = 0; r < 11; r++)
            cells[cellIndex(c, r)].height = 0;
    setMarkers(2, 3, 17, 8);
    buildProfile(&profile);
    ASSERT_EQ(profile.count, 16);
    for (int i = 0; i < profile.count; i++) {
        const ProfileSample& s = profile.samples[i];
        const double col = 2 + i;
        const double row = 3 + i / 3.0;
        EXPECT_NEAR(s.longitude, 10.0 + 0.1 * (col + 0.5), 1e-9) << i;
        EXPECT_NEAR(s.latitude, 45.0 - 0.1 * (row + 0.5), 1e-9) << i;
        EXPECT_NEAR(s.height, 10 * col + 3 * row - 500.0, 0.01) << i;
    }
    EXPECT_NEAR(profile.lengthKm, haversineKm(10.25, 44.65, 11.75, 44.15, viewer.bodyRadiusKm),
                1e-6);
}

TEST_F(ProfileTest, NoDataBecomesGapsAndStaysOutOfTheRange) {
    struct Case {
        const char* what;
        int c1, r1, c2, r2;
        std::vector<std::pair<int, int>> holes;
        std::vector<int> gaps;
    };
    const Case cases[] = {
        {"a hole on the line", 1, 4, 9, 4, {{5, 4}}, {4}},
        // Odd samples fall half-way between rows: a hole above or below one makes it a gap.
        {"a hole beside a sample between rows", 1, 1, 9, 5, {{4, 2}}, {3}},
        {"a hole next to the line leaves it whole", 1, 4, 9, 4, {{5, 5}}, {}},
        {"a marker on a hole", 1, 4, 9, 4, {{1, 4}, {9, 4}}, {0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setArea(12, 8, 0, 0.0, 1.2, 0.8, 0.0);
        memset(noDataCells, 0, sizeof noDataCells);
        for (const auto& hole : c.holes) {
            noDataCells[cellIndex(hole.first, hole.second)] = 1;
            // NoData points keep the file's value; a range that counted them would show it.
            sourceHeights[cellIndex(hole.first, hole.second)] = -900;
        }
        setMarkers(c.c1, c.r1, c.c2, c.r2);
        buildProfile(&profile);
        ASSERT_EQ(profile.count, 9);
        std::vector<int> gaps;
        float lowest = 1e9f;
        for (int i = 0; i < profile.count; i++) {
            const ProfileSample& s = profile.samples[i];
            if (s.noData) {
                gaps.push_back(i);
            } else {
                lowest = std::min(lowest, s.height);
            }
        }
        EXPECT_EQ(gaps, c.gaps);
        EXPECT_FLOAT_EQ(profile.lowest, lowest);
        EXPECT_GT(profile.lowest, -900.0f);
    }

    // A profile with no ground at all has no range.
    setArea(12, 8, 0, 0.0, 1.2, 0.8, 0.0);
    for (int c = 0; c < 12; c++)
        noDataCells[cellIndex(c, 4)] = 1;
    setMarkers(1, 4, 9, 4);
    buildProfile(&profile);
    EXPECT_FALSE(profile.anyHeight);
}

TEST_F(ProfileTest, EqualMarkersGiveTwoRowsAtOnePoint) {
    for (int sphere : {0, 1}) {
        SCOPED_TRACE(sphere);
        setArea(360, 180, sphere, -180, 180, 90, -90);
        setMarkers(77, 33, 77, 33);
        buildProfile(&profile);
        ASSERT_EQ(profile.count, 2);
        const ProfileSample& a = profile.samples[0];
        const ProfileSample& b = profile.samples[1];
        EXPECT_EQ(a.longitude, b.longitude);
        EXPECT_EQ(a.latitude, b.latitude);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.distanceKm, 0.0);
        EXPECT_EQ(b.distanceKm, hudDistance());
        EXPECT_FLOAT_EQ(profile.lowest, profile.highest);
    }
}

TEST_F(ProfileTest, AntipodalMarkersStillGiveAPath) {
    setArea(360, 180, 1, -180, 180, 90, -90);
    setMarkers(10, 60, 190, 120);  // (-170, 30) and (10, -30)
    buildProfile(&profile);
    ASSERT_EQ(profile.count, 181);
    for (int i = 1; i < profile.count; i++) {
        const ProfileSample& a = profile.samples[i - 1];
        const ProfileSample& b = profile.samples[i];
        EXPECT_NEAR(haversineKm(a.longitude, a.latitude, b.longitude, b.latitude, 3397.0),
                    3397.0 * RAD, 0.01)
            << i;
    }
}

}  // namespace

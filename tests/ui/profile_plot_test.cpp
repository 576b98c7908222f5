/*
 * Checks the elevation plot without drawing it: the round axis ticks, the laid-out curve, gaps and
 * labels, and the choice of a screen corner for the panel. Heights written in a table become a
 * profile through makeProfile, layoutProfilePlot turns that into a plot, and the plot is compared
 * with positions worked out from the frame's constants. Labels are compared as text in order, then
 * as boxes that must not collide. The layout test sets the shared viewer state first; the tick and
 * corner tests pass in what they need.
 */
#include "ui/profile_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/description.h"

namespace {

// A profile of the given heights (NaN for no data), evenly spaced over length km.
void makeProfile(const std::vector<float>& heights, double length, ElevationProfile* profile) {
    profile->count = static_cast<int>(heights.size());
    profile->lengthKm = length;
    profile->anyHeight = false;
    for (int i = 0; i < profile->count; i++) {
        ProfileSample& s = profile->samples[i];
        // The first sample lies at 0 and the last at the full length: four heights over 3 km stand
        // at 0, 1, 2 and 3 km. A single height is put at 0, which avoids dividing by zero.
        s.distanceKm = profile->count > 1 ? length * i / (profile->count - 1) : 0.0;
        // NaN is the one float value that differs from itself, so this comparison finds the gaps.
        s.noData = heights[i] != heights[i];
        s.height = s.noData ? 0.0f : heights[i];
        if (s.noData) continue;
        // The first real height sets both ends of the range, because anyHeight is still false
        // then. With no real height at all, lowest and highest keep whatever the profile held
        // before, so they mean something only when anyHeight is true.
        if (!profile->anyHeight || s.height < profile->lowest) profile->lowest = s.height;
        if (!profile->anyHeight || s.height > profile->highest) profile->highest = s.height;
        profile->anyHeight = true;
    }
}

std::vector<std::string> labels(const ProfilePlot& plot) {
    std::vector<std::string> out;
    for (int i = 0; i < plot.labels.textCount; i++)
        out.push_back(plot.labels.texts[i].text);
    return out;
}

TEST(ProfilePlotTest, RoundTicksCoverTheSpan) {
    struct Case {
        double low, high;
        int intervals;
        double first, last, step;
        int decimals;
    };
    // The steps are 1, 2 or 5 times a power of ten, and the ends are multiples of the step. For 0
    // to 2100 in at most 5 intervals, 2100 / 5 = 420 goes up to 500, and the last tick is 2500.
    // Decimals are those needed to write the step: none for 500, two for 0.05.
    const Case cases[] = {
        {0, 2100, 5, 0, 2500, 500, 0},
        {-100, 300, 5, -100, 300, 100, 0},
        {300, -100, 5, -100, 300, 100, 0},  // either way round
        {-4000, -3500, 5, -4000, -3500, 100, 0},
        {-8200, 21229, 5, -10000, 30000, 10000, 0},  // a Mars-sized range
        {0, 7, 5, 0, 8, 2, 0},
        {100.3, 100.7, 5, 100.3, 100.7, 0.1, 1},
        {12.25, 12.5, 5, 12.25, 12.5, 0.05, 2},
        {100, 100, 5, 99, 101, 1, 0},  // one height: a step either side
        {0, 0, 4, -1, 1, 1, 0},
        {0, 12.34, 4, 0, 15, 5, 0},  // distances
        {0, 0.05, 4, 0, 0.06, 0.02, 2},
        {0, 6794, 4, 0, 8000, 2000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high);
        const AxisTicks ticks = roundTicks(c.low, c.high, c.intervals);
        EXPECT_NEAR(ticks.first, c.first, 1e-9);
        EXPECT_NEAR(ticks.last, c.last, 1e-9);
        EXPECT_NEAR(ticks.step, c.step, 1e-12);
        EXPECT_EQ(ticks.decimals, c.decimals);
        // Round ends that hold the span, within the intervals allowed.
        EXPECT_LE(ticks.first, std::min(c.low, c.high) + 1e-9);
        EXPECT_GE(ticks.last, std::max(c.low, c.high) - 1e-9);
        // The quotient is rounded because steps such as 0.1 have no exact binary form: 100.3 to
        // 100.7 may not divide into exactly 4.
        EXPECT_LE(std::lround((ticks.last - ticks.first) / ticks.step), c.intervals);
    }
}

struct TextBox {
    float x0, y0, x1, y1;
};

// Roughly where a label's strokes lie: digits are the font's widest characters.
TextBox boxOf(const HudText& text) {
    // Counting each character at digit width makes the box as wide as the label or wider, so the
    // checks below err towards reporting a collision.
    return {text.x, text.y, text.x + 104.76f * PLOT_TEXT_SCALE * std::strlen(text.text),
            text.y + 100.0f * PLOT_TEXT_SCALE};
}

// Boxes overlap only if they do so on both axes. The comparisons are strict, so boxes that merely
// share an edge do not count.
bool overlap(const TextBox& a, const TextBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST(ProfilePlotTest, CurveGapsAxesAndLabels) {
    // A grid of 1-degree cells on 3397 km: lengths below 10 km take two decimals.
    resetProgramState();
    viewer.gridCols = 20;
    viewer.gridRows = 10;
    setArea(0, 20, 10, 0);
    viewer.bodyRadiusKm = 3397.0;
    const float gap = std::numeric_limits<float>::quiet_NaN();
    const float width = PLOT_RIGHT - PLOT_LEFT;
    const float midY = (PLOT_BOTTOM + PLOT_TOP) / 2;
    const float midX = PLOT_LEFT + width / 2;
    struct Case {
        const char* what;
        std::vector<float> heights;
        double length;
        std::vector<PlotPoint> points;
        std::vector<PlotGap> gaps;
        std::vector<float> distanceTicks;  // in km
        std::vector<std::string> labels;
    };
    // Heights are placed between the end ticks, not between the extremes: with ticks from -100 to
    // 300, a height of 100 is 200 / 400 up the frame, which is midY. Equal heights of 50 get ticks
    // from 49 to 51 and so also land on midY.
    const Case cases[] = {
        {"lowest and highest on round ticks, ends at the frame's sides",
         {-100.0f, 300.0f, 100.0f},
         12.34,
         {{PLOT_LEFT, PLOT_BOTTOM, true}, {midX, PLOT_TOP, false}, {PLOT_RIGHT, midY, false}},
         {},
         {0, 5, 10},
         {"-100m", "0m", "100m", "200m", "300m", "Highest: 300m  Lowest: -100m", "0", "5", "10",
          "km", "Length: 12.3km"}},
        {"a gap lifts the pen and is shaded from height to height",
         {0.0f, gap, 10.0f, 20.0f},
         3.0,
         {{PLOT_LEFT, PLOT_BOTTOM, true},
          {PLOT_LEFT + width * 2 / 3, midY, true},
          {PLOT_RIGHT, PLOT_TOP, false}},
         {{PLOT_LEFT, PLOT_LEFT + width * 2 / 3}},
         {0, 1, 2, 3},
         {"0m", "5m", "10m", "15m", "20m", "Highest: 20m  Lowest: 0m", "0", "1", "2", "3", "km",
          "Length: 3.00km"}},
        {"gaps at both ends reach the frame's sides",
         {gap, 4.0f, 6.0f, gap},
         0.3,
         {{PLOT_LEFT + width / 3, PLOT_BOTTOM, true}, {PLOT_LEFT + width * 2 / 3, PLOT_TOP, false}},
         {{PLOT_LEFT, PLOT_LEFT + width / 3}, {PLOT_LEFT + width * 2 / 3, PLOT_RIGHT}},
         {0, 0.1, 0.2, 0.3},
         {"4.0m", "4.5m", "5.0m", "5.5m", "6.0m", "Highest: 6m  Lowest: 4m", "0.0", "0.1", "0.2",
          "0.3", "km", "Length: 0.30km"}},
        {"one height lies along the middle",
         {50.0f, 50.0f},
         0.05,
         {{PLOT_LEFT, midY, true}, {PLOT_RIGHT, midY, false}},
         {},
         {0, 0.02, 0.04},
         {"49m", "50m", "51m", "Highest: 50m  Lowest: 50m", "0.00", "0.02", "0.04", "km",
          "Length: 0.05km"}},
        {"no data at all",
         {gap, gap, gap},
         8.0,
         {},
         {{PLOT_LEFT, PLOT_RIGHT}},
         {0, 2, 4, 6, 8},
         {"No data", "0", "2", "4", "6", "8", "km", "Length: 8.00km"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both objects are static and carry over from case to case, so the layout must reset its
        // counts itself. The last case still holds 50 as lowest and highest from the case before,
        // and must go by anyHeight to print "No data".
        static ElevationProfile profile;
        static ProfilePlot plot;
        makeProfile(c.heights, c.length, &profile);
        layoutProfilePlot(profile, &plot);
        // The counts are asserted before the loops because the expected lists are indexed by the
        // plot's own count; a longer plot would read past their end.
        ASSERT_EQ(plot.pointCount, static_cast<int>(c.points.size()));
        for (int i = 0; i < plot.pointCount; i++) {
            EXPECT_NEAR(plot.points[i].x, c.points[i].x, 1e-5) << i;
            EXPECT_NEAR(plot.points[i].y, c.points[i].y, 1e-5) << i;
            EXPECT_EQ(plot.points[i].startsRun, c.points[i].startsRun) << i;
        }
        ASSERT_EQ(plot.gapCount, static_cast<int>(c.gaps.size()));
        for (int i = 0; i < plot.gapCount; i++) {
            EXPECT_NEAR(plot.gaps[i].x0, c.gaps[i].x0, 1e-5) << i;
            EXPECT_NEAR(plot.gaps[i].x1, c.gaps[i].x1, 1e-5) << i;
        }
        ASSERT_EQ(plot.distanceTickCount, static_cast<int>(c.distanceTicks.size()));
        for (int i = 0; i < plot.distanceTickCount; i++) {
            // Distance ticks are scaled by the profile's length, not by the last round tick. On
            // 12.34 km the 10 km tick is at about 0.81 of the width, and a tick at 15 km would
            // fall outside the frame, so none is expected.
            EXPECT_NEAR(plot.distanceTicks[i],
                        PLOT_LEFT + width * static_cast<float>(c.distanceTicks[i] / c.length), 1e-5)
                << i;
        }
        EXPECT_EQ(labels(plot), c.labels);
        // The extremes are marked on points of the curve: the first at the highest height and
        // the first at the lowest.
        EXPECT_EQ(plot.extremes, plot.pointCount > 0);
        if (plot.extremes) {
            // The searches start from the opposite sides of the frame, so a curve point anywhere
            // inside it can replace them.
            float top = PLOT_BOTTOM;
            float bottom = PLOT_TOP;
            for (int i = 0; i < plot.pointCount; i++) {
                top = std::max(top, plot.points[i].y);
                bottom = std::min(bottom, plot.points[i].y);
            }
            EXPECT_FLOAT_EQ(plot.highest.y, top);
            EXPECT_FLOAT_EQ(plot.lowest.y, bottom);
        }
        // Every label kept, inside the panel, clear of the frame and of each other.
        EXPECT_EQ(plot.labels.dropped, 0);
        const TextBox frame{PLOT_LEFT, PLOT_BOTTOM, PLOT_RIGHT, PLOT_TOP};
        for (int i = 0; i < plot.labels.textCount; i++) {
            const TextBox box = boxOf(plot.labels.texts[i]);
            EXPECT_GE(box.x0, 0.0f) << plot.labels.texts[i].text;
            EXPECT_LE(box.x1, PLOT_PANEL_WIDTH) << plot.labels.texts[i].text;
            EXPECT_GE(box.y0, 0.0f) << plot.labels.texts[i].text;
            EXPECT_LE(box.y1, PLOT_PANEL_HEIGHT) << plot.labels.texts[i].text;
            EXPECT_FALSE(overlap(box, frame)) << plot.labels.texts[i].text;
            // Stopping at j < i compares each pair once and keeps a label from being tested
            // against itself.
            for (int j = 0; j < i; j++) {
                EXPECT_FALSE(overlap(box, boxOf(plot.labels.texts[j])))
                    << plot.labels.texts[i].text << " / " << plot.labels.texts[j].text;
            }
        }
    }
}

// The panel takes the first corner in its order whose panel leaves both markers clear by a
// margin, and where every corner covers one, the one that covers it least deeply.
TEST(ProfilePlotTest, CornerAwayFromTheMarkers) {
    // A point well inside corner k's panel, and one just off its top edge.
    auto inside = [](int k) {
        // PLOT_CORNERS holds a panel's lower left point, so adding half the width and half the
        // height gives its centre.
        return std::vector<double>{PLOT_CORNERS[k][0] + PLOT_PANEL_WIDTH / 2,
                                   PLOT_CORNERS[k][1] + PLOT_PANEL_HEIGHT / 2};
    };
    auto above = [](int k, double by) {
        return std::vector<double>{PLOT_CORNERS[k][0] + PLOT_PANEL_WIDTH / 2,
                                   PLOT_CORNERS[k][1] + PLOT_PANEL_HEIGHT + by};
    };
    struct Case {
        const char* what;
        std::vector<std::vector<double>> markers;
        int corner;
    };
    // The two cases above the edge bracket the margin: a marker 0.01 off the panel still rules the
    // first corner out, while one 0.2 off leaves it free.
    const Case cases[] = {
        {"no marker", {}, 0},
        {"markers elsewhere", {{-1.1, 1.1}, {0.0, 0.0}}, 0},
        {"one in the first", {inside(0), {-1.1, 1.1}}, 1},
        {"one just off its edge", {above(0, 0.01)}, 1},
        {"one clear of its edge", {above(0, 0.2)}, 0},
        {"one in each of the first two", {inside(0), inside(1)}, 2},
        {"the second marker in the first", {{-1.1, 1.1}, inside(0)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case may list at most two markers, the size of this array. Rows without a marker stay
        // zero, and the count passed along tells the chooser how many to read.
        double markers[2][2] = {};
        for (size_t k = 0; k < c.markers.size(); k++) {
            markers[k][0] = c.markers[k][0];
            markers[k][1] = c.markers[k][1];
        }
        EXPECT_EQ(choosePlotCorner(markers, static_cast<int>(c.markers.size())), c.corner);
    }
    // Where the bottom panels overlap, and the two above them, two markers cover every corner:
    // the panel takes the corner whose marker lies nearest its edge.
    const struct {
        double markers[2][2];
        int corner;
    } crowded[] = {
        {{{0.12, -0.8}, {0.22, 0.3}}, 0},
        {{{0.2, -0.8}, {0.22, 0.3}}, 3},
    };
    // Only the first marker's x differs between the two rows: moving it from 0.12 to 0.2 changes
    // the least covered corner from 0 to 3.
    for (const auto& c : crowded)
        EXPECT_EQ(choosePlotCorner(c.markers, 2), c.corner);
    // Adding the panel's size to its lower left point checks the far edges too, so a larger panel
    // or a moved corner that leaves the range of -1.225 to 1.225 fails here.
    for (int k = 0; k < PLOT_CORNER_COUNT; k++) {
        SCOPED_TRACE(k);
        EXPECT_GE(PLOT_CORNERS[k][0], -1.225f);
        EXPECT_LE(PLOT_CORNERS[k][0] + PLOT_PANEL_WIDTH, 1.225f);
        EXPECT_GE(PLOT_CORNERS[k][1], -1.225f);
        EXPECT_LE(PLOT_CORNERS[k][1] + PLOT_PANEL_HEIGHT, 1.225f);
    }
}

}  // namespace

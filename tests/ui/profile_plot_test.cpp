#include "ui/profile_plot.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/description.h"
#include "ui/help.h"

namespace {

// A profile of the given heights (NaN for no data), evenly spaced over length km.
void makeProfile(const std::vector<float>& heights, double length, ElevationProfile* profile) {
    profile->count = static_cast<int>(heights.size());
    profile->lengthKm = length;
    profile->anyHeight = false;
    for (int i = 0; i < profile->count; i++) {
        ProfileSample& s = profile->samples[i];
        s.distanceKm = profile->count > 1 ? length * i / (profile->count - 1) : 0.0;
        s.noData = heights[i] != heights[i];
        s.height = s.noData ? 0.0f : heights[i];
        if (s.noData) continue;
        if (!profile->anyHeight || s.height < profile->lowest) profile->lowest = s.height;
        if (!profile->anyHeight || s.height > profile->highest) profile->highest = s.height;
        profile->anyHeight = true;
    }
}

std::vector<std::string> labels(const ProfilePlot& plot) {
    std::vector<std::string> out;
    for (int i = 0; i < plot.labelCount; i++)
        out.push_back(plot.labels[i].text);
    return out;
}

TEST(ProfilePlotTest, PointsRunsAndLabels) {
    // A grid of 1-degree cells on 3397 km: lengths below 10 km take two decimals.
    resetProgramState();
    viewer.gridCols = 20;
    viewer.gridRows = 10;
    setArea(0, 20, 10, 0);
    viewer.bodyRadiusKm = 3397.0;
    const float gap = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<float> heights;
        double length;
        std::vector<PlotPoint> points;
        std::vector<std::string> labels;
    };
    const float midY = (PLOT_BOTTOM + PLOT_TOP) / 2;
    const float midX = (PLOT_LEFT + PLOT_RIGHT) / 2;
    const Case cases[] = {
        {"lowest at the bottom, highest at the top, ends at the frame's sides",
         {-100.0f, 300.0f, 100.0f},
         12.34,
         {{PLOT_LEFT, PLOT_BOTTOM, true}, {midX, PLOT_TOP, false}, {PLOT_RIGHT, midY, false}},
         {"Highest: 300m", "Lowest: -100m", "Length: 12.3km"}},
        {"a gap lifts the pen",
         {0.0f, gap, 10.0f, 20.0f},
         3.0,
         {{PLOT_LEFT, PLOT_BOTTOM, true},
          {PLOT_LEFT + (PLOT_RIGHT - PLOT_LEFT) * 2 / 3, midY, true},
          {PLOT_RIGHT, PLOT_TOP, false}},
         {"Highest: 20m", "Lowest: 0m", "Length: 3.00km"}},
        {"one height lies along the middle",
         {50.0f, 50.0f},
         0.05,
         {{PLOT_LEFT, midY, true}, {PLOT_RIGHT, midY, false}},
         {"Highest: 50m", "Lowest: 50m", "Length: 0.05km"}},
        {"no length: spread by order",
         {5.0f, 7.0f},
         0.0,
         {{PLOT_LEFT, PLOT_BOTTOM, true}, {PLOT_RIGHT, PLOT_TOP, false}},
         {"Highest: 7m", "Lowest: 5m", "Length: 0.00km"}},
        {"no data at all", {gap, gap, gap}, 8.0, {}, {"No data", "Length: 8.00km"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static ElevationProfile profile;
        static ProfilePlot plot;
        makeProfile(c.heights, c.length, &profile);
        layoutProfilePlot(profile, &plot);
        ASSERT_EQ(plot.pointCount, static_cast<int>(c.points.size()));
        for (int i = 0; i < plot.pointCount; i++) {
            EXPECT_NEAR(plot.points[i].x, c.points[i].x, 1e-5) << i;
            EXPECT_NEAR(plot.points[i].y, c.points[i].y, 1e-5) << i;
            EXPECT_EQ(plot.points[i].startsRun, c.points[i].startsRun) << i;
        }
        EXPECT_EQ(labels(plot), c.labels);
        // Labels stay inside the window, clear of the frame.
        for (int i = 0; i < plot.labelCount; i++) {
            const float y = plot.labels[i].y;
            EXPECT_TRUE(y > PLOT_TOP || y < PLOT_BOTTOM) << i;
            EXPECT_GT(y, -1.2f) << i;
        }
    }
}

TEST(HelpTest, EveryKeyIsListedOnceInTwoColumns) {
    HelpLayout layout;
    layoutHelp(&layout);
    ASSERT_EQ(layout.textCount, HELP_ENTRY_COUNT + 1);
    std::string all;
    for (int i = 1; i < layout.textCount; i++)
        all += std::string(layout.texts[i].text) + "\n";
    // The console list's keys and the viewer's newer ones, each as its entry begins.
    const char* const keys[] = {
        "Left drag", "Right drag", "Middle button", "Up / Down", "Right / Left", "A -",
        "M -",       "L -",        "S -",           "[ / ] -",   "H -",          "D -",
        "C -",       "< / > -",    "X -",           "K -",       "F -",          "0 -",
        "1-9 -",     "F1->F12 -",  "+ / - -",       "R -",       "P -",          "E -",
        "? -",       "Esc / Q -",
    };
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const std::string start = std::string("\n") + key;
        const size_t at = ("\n" + all).find(start);
        EXPECT_NE(at, std::string::npos);
        EXPECT_EQ(("\n" + all).find(start, at + 1), std::string::npos);
    }
    // No two entries on the same spot, and every entry inside the window.
    for (int i = 0; i < layout.textCount; i++) {
        const HudText& a = layout.texts[i];
        EXPECT_GT(a.y, -1.2f);
        EXPECT_LT(a.y, 1.2f);
        EXPECT_GT(a.x, -1.225f);
        for (int j = 0; j < i; j++)
            EXPECT_FALSE(a.x == layout.texts[j].x && a.y == layout.texts[j].y) << i << " " << j;
    }
}

}  // namespace

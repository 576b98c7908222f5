#include "ui/profile_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/markers.h"

const float PLOT_CORNERS[PLOT_CORNER_COUNT][2] = {
    {0.1f, -1.12f},    // bottom right, above the pointer readout's row
    {0.1f, 0.02f},     // right, below the scale bar
    {-0.84f, -1.12f},  // bottom left, right of the colour bar's labels
    {-0.84f, -0.05f},  // left, below the HUD's column of modes
};

namespace {

// A digit of the stroke font in panel units: the labels are mostly numbers, so it sizes them.
constexpr float CHAR_WIDTH = 104.76f * PLOT_TEXT_SCALE;
constexpr float TEXT_HEIGHT = 100.0f * PLOT_TEXT_SCALE;
constexpr float TICK_GAP = 0.02f;
constexpr float TEXT_X = 0.03f;
constexpr float TITLE_Y = PLOT_PANEL_HEIGHT - 0.045f;
constexpr float DISTANCE_LABEL_Y = PLOT_BOTTOM - TICK_GAP - 0.01f - TEXT_HEIGHT;
constexpr float LENGTH_Y = 0.015f;
// How far a marker must stand off a panel for the panel to leave it clear.
constexpr double MARKER_MARGIN = 0.05;

void addLabel(ProfilePlot* plot, float x, float y, const char* text) {
    addText(&plot->labels, x, y, "%s", text);
}

// A tick's value; one that rounds to zero prints as 0, never as "-0".
void formatTick(double value, int decimals, const char* unit, char* text, int cap) {
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
    snprintf(text, cap, "%.*f%s", decimals, value, unit);
}

float textWidth(const char* text) {
    return static_cast<float>(strlen(text)) * CHAR_WIDTH;
}

// How many ticks lie from first to last at step, both ends included.
int tickCount(double first, double last, double step) {
    return static_cast<int>(std::floor((last - first) / step + 1e-6)) + 1;
}

// The samples with data as a polyline, the stretches between them without data as gaps, and
// the first samples at the highest and the lowest height.
void layoutCurve(const ElevationProfile& profile, const AxisTicks& heights, ProfilePlot* plot) {
    const int last = profile.count - 1;
    const double span = heights.last - heights.first;
    bool inGap = false;
    float gapStart = PLOT_LEFT;
    bool seenHighest = false;
    bool seenLowest = false;
    for (int i = 0; i <= last; i++) {
        const ProfileSample& sample = profile.samples[i];
        // Equal markers have no length to spread the samples over; their order still does.
        const double along = profile.lengthKm > 0.0 ? sample.distanceKm / profile.lengthKm
                             : last > 0             ? static_cast<double>(i) / last
                                                    : 0.0;
        const float x = PLOT_LEFT + static_cast<float>(along) * (PLOT_RIGHT - PLOT_LEFT);
        if (sample.noData) {
            if (!inGap) {
                // From the last height known, or from the axis's start.
                gapStart = plot->pointCount > 0 ? plot->points[plot->pointCount - 1].x : PLOT_LEFT;
                inGap = true;
            }
            continue;
        }
        if (inGap && plot->gapCount < PLOT_GAP_CAP) plot->gaps[plot->gapCount++] = {gapStart, x};
        const float up = static_cast<float>((sample.height - heights.first) / span);
        PlotPoint& point = plot->points[plot->pointCount++];
        point = {x, PLOT_BOTTOM + up * (PLOT_TOP - PLOT_BOTTOM), inGap || plot->pointCount == 1};
        inGap = false;
        if (!seenHighest && sample.height == profile.highest) {
            plot->highest = point;
            seenHighest = true;
        }
        if (!seenLowest && sample.height == profile.lowest) {
            plot->lowest = point;
            seenLowest = true;
        }
    }
    if (inGap && plot->gapCount < PLOT_GAP_CAP) {
        plot->gaps[plot->gapCount++] = {gapStart, PLOT_RIGHT};
    }
    plot->extremes = seenHighest && seenLowest;
}

void layoutHeightAxis(const AxisTicks& heights, ProfilePlot* plot) {
    const int count = std::min(tickCount(heights.first, heights.last, heights.step), PLOT_TICK_CAP);
    const double span = heights.last - heights.first;
    char text[TEXT_CAP];
    for (int k = 0; k < count; k++) {
        const double value = heights.first + k * heights.step;
        const float y = PLOT_BOTTOM + static_cast<float>((value - heights.first) / span) *
                                          (PLOT_TOP - PLOT_BOTTOM);
        plot->heightTicks[plot->heightTickCount++] = y;
        formatTick(value, heights.decimals, "m", text, sizeof text);
        addLabel(plot, PLOT_LEFT - TICK_GAP - textWidth(text), y - TEXT_HEIGHT / 2, text);
    }
}

void layoutDistanceAxis(double lengthKm, ProfilePlot* plot) {
    const AxisTicks ticks = roundTicks(0.0, lengthKm, DISTANCE_INTERVALS);
    const int count =
        lengthKm > 0.0 ? std::min(tickCount(0.0, lengthKm, ticks.step), PLOT_TICK_CAP) : 1;
    char text[TEXT_CAP];
    for (int k = 0; k < count; k++) {
        const double value = k * ticks.step;
        const float x = PLOT_LEFT + (lengthKm > 0.0 ? static_cast<float>(value / lengthKm) : 0.0f) *
                                        (PLOT_RIGHT - PLOT_LEFT);
        plot->distanceTicks[plot->distanceTickCount++] = x;
        formatTick(value, ticks.decimals, "", text, sizeof text);
        addLabel(plot, x - textWidth(text) / 2, DISTANCE_LABEL_Y, text);
    }
    addLabel(plot, PLOT_RIGHT + 0.07f, DISTANCE_LABEL_Y, "km");
}

// How far the point lies outside the rectangle, or how deep inside it (negative).
double signedDistance(double x, double y, double x0, double y0, double x1, double y1) {
    const double dx = std::max(x0 - x, x - x1);
    const double dy = std::max(y0 - y, y - y1);
    if (dx <= 0.0 && dy <= 0.0) return std::max(dx, dy);
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

}  // namespace

AxisTicks roundTicks(double low, double high, int intervals) {
    if (high < low) std::swap(low, high);
    const double span = high - low;
    double step = 1.0;
    if (span > 0.0) {
        // Up from the power of ten below span / intervals: the first step that covers the span
        // from round value to round value.
        const double power = std::pow(10.0, std::floor(std::log10(span / intervals)));
        for (double factor : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
            step = power * factor;
            const double count = std::ceil(high / step - 1e-9) - std::floor(low / step + 1e-9);
            if (count <= intervals) break;
        }
    }
    AxisTicks ticks{};
    ticks.step = step;
    ticks.first = std::floor(low / step + 1e-9) * step;
    ticks.last = std::ceil(high / step - 1e-9) * step;
    if (ticks.last == ticks.first) {
        ticks.first -= step;
        ticks.last += step;
    }
    ticks.decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    return ticks;
}

void layoutProfilePlot(const ElevationProfile& profile, ProfilePlot* plot) {
    plot->pointCount = 0;
    plot->gapCount = 0;
    plot->distanceTickCount = 0;
    plot->heightTickCount = 0;
    plot->extremes = false;
    clearTexts(&plot->labels);

    char text[TEXT_CAP];
    if (profile.anyHeight) {
        const AxisTicks heights = roundTicks(profile.lowest, profile.highest, HEIGHT_INTERVALS);
        layoutCurve(profile, heights, plot);
        layoutHeightAxis(heights, plot);
        snprintf(text, sizeof text, "Highest: %dm  Lowest: %dm", static_cast<int>(profile.highest),
                 static_cast<int>(profile.lowest));
        addLabel(plot, TEXT_X, TITLE_Y, text);
    } else {
        plot->gaps[plot->gapCount++] = {PLOT_LEFT, PLOT_RIGHT};
        addLabel(plot, TEXT_X, TITLE_Y, "No data");
    }
    layoutDistanceAxis(profile.lengthKm, plot);
    // The HUD's own format for the marker distance, so the two figures read alike.
    snprintf(text, sizeof text, "Length: %.*fkm", distanceDecimals(profile.lengthKm),
             profile.lengthKm);
    addLabel(plot, TEXT_X, LENGTH_Y, text);
}

int choosePlotCorner(const double markers[][2], int markerCount) {
    int best = 0;
    double bestClearance = -INFINITY;
    for (int corner = 0; corner < PLOT_CORNER_COUNT; corner++) {
        const double x0 = PLOT_CORNERS[corner][0];
        const double y0 = PLOT_CORNERS[corner][1];
        double clearance = INFINITY;
        for (int k = 0; k < markerCount; k++) {
            clearance =
                std::min(clearance, signedDistance(markers[k][0], markers[k][1], x0, y0,
                                                   x0 + PLOT_PANEL_WIDTH, y0 + PLOT_PANEL_HEIGHT));
        }
        if (clearance >= MARKER_MARGIN) return corner;
        if (clearance > bestClearance) {
            bestClearance = clearance;
            best = corner;
        }
    }
    return best;
}

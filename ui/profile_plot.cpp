#include "ui/profile_plot.h"

#include <cstdio>

#include "ui/markers.h"

namespace {

// Text rows above and below the frame, one text height apart.
constexpr float LABEL_GAP = 0.02f;
constexpr float LABEL_ROW = 0.08f;

void addLabel(ProfilePlot* plot, float y, const char* text) {
    addText(&plot->labels, PLOT_LEFT, y, "%s", text);
}

}  // namespace

void layoutProfilePlot(const ElevationProfile& profile, ProfilePlot* plot) {
    plot->pointCount = 0;
    clearTexts(&plot->labels);
    const int last = profile.count - 1;
    const float span = profile.highest - profile.lowest;
    bool penUp = true;
    for (int i = 0; i <= last; i++) {
        const ProfileSample& sample = profile.samples[i];
        if (sample.noData) {
            penUp = true;
            continue;
        }
        // Equal markers have no length to spread the samples over; their order still does.
        const double along = profile.lengthKm > 0.0 ? sample.distanceKm / profile.lengthKm
                             : last > 0             ? static_cast<double>(i) / last
                                                    : 0.0;
        const float up = span > 0.0f ? (sample.height - profile.lowest) / span : 0.5f;
        PlotPoint& point = plot->points[plot->pointCount++];
        point.x = PLOT_LEFT + static_cast<float>(along) * (PLOT_RIGHT - PLOT_LEFT);
        point.y = PLOT_BOTTOM + up * (PLOT_TOP - PLOT_BOTTOM);
        point.startsRun = penUp;
        penUp = false;
    }

    char text[TEXT_CAP];
    const float below = PLOT_BOTTOM - LABEL_GAP - LABEL_ROW * 0.6f;
    if (profile.anyHeight) {
        snprintf(text, sizeof text, "Highest: %dm", static_cast<int>(profile.highest));
        addLabel(plot, PLOT_TOP + LABEL_GAP, text);
        snprintf(text, sizeof text, "Lowest: %dm", static_cast<int>(profile.lowest));
        addLabel(plot, below, text);
    } else {
        addLabel(plot, PLOT_TOP + LABEL_GAP, "No data");
    }
    // The HUD's own format for the marker distance, so the two figures read alike.
    snprintf(text, sizeof text, "Length: %.*fkm", distanceDecimals(profile.lengthKm),
             profile.lengthKm);
    addLabel(plot, below - LABEL_ROW, text);
}

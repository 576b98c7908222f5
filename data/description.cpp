#include "data/description.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "app/console.h"
#include "app/viewer_state.h"

int parseDescription(const char* text, size_t length) {
    // Copied so the numbers can be scanned from a terminated string.
    static char line[4096];
    if (length >= sizeof line) length = sizeof line - 1;
    for (size_t i = 0; i < length; i++)
        line[i] = text[i] == '\0' ? ' ' : text[i];
    line[length] = '\0';

    // The area word: only its first character counts, so its length does not matter.
    const char* p = line;
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    if (*p == '\0') return 0;
    const char kind = *p;
    while (*p != '\0' && !isspace(static_cast<unsigned char>(*p)))
        p++;

    int bounds[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float reals[3];
    int n = sscanf(p, "%d %d %d %d %d %d %d %d %f %f %f", &bounds[0], &bounds[1], &bounds[2],
                   &bounds[3], &bounds[4], &bounds[5], &bounds[6], &bounds[7], &reals[0], &reals[1],
                   &reals[2]);
    if (n < 0) n = 0;
    if (kind == 'P') {
        // The lowest int has no negative within int; kept as it is, its area has no height and
        // the reader refuses it.
        const int negated = bounds[0] == INT_MIN ? INT_MIN : -bounds[0];
        viewer.areaWest = negated;
        viewer.areaEast = bounds[0];
        viewer.areaNorth = bounds[0];
        viewer.areaSouth = negated;
    } else {
        viewer.areaWest = bounds[0];
        viewer.areaEast = bounds[1];
        viewer.areaNorth = bounds[2];
        viewer.areaSouth = bounds[3];
    }
    return 1 + n;
}

void readDescription() {
    printf("Loading %s \n", viewer.descriptionPath);
    FILE* file = fopen(viewer.descriptionPath, "r");
    if (file == nullptr) fatalError("\n<ERROR> Cannot open file - Press any key");
    static char text[4096];
    size_t length = fread(text, 1, sizeof text - 1, file);
    fclose(file);

    int converted = parseDescription(text, length);
    if (converted < 5) {
        fatalError("\n<ERROR> %s holds %d of the 5 values an area needs - Press any key",
                   viewer.descriptionPath, converted);
    }
    if (viewer.areaNorth == viewer.areaSouth) {
        fatalError("\n<ERROR> %s has north bound %d equal to south bound %d - Press any key",
                   viewer.descriptionPath, viewer.areaNorth, viewer.areaSouth);
    }
    viewer.exactWest = viewer.areaWest;
    viewer.exactEast = viewer.areaEast;
    viewer.exactNorth = viewer.areaNorth;
    viewer.exactSouth = viewer.areaSouth;
}

bool formatDescription(char* out, size_t cap, bool wholeGlobe, int west, int east, int north,
                       int south, const DescriptionExtras& extras) {
    size_t used = 0;
    bool fits = true;
    // Appends one piece; once a piece does not fit, the text is refused.
    auto append = [&](int written) {
        if (written < 0 || static_cast<size_t>(written) >= cap - used) fits = false;
        if (fits) used += static_cast<size_t>(written);
        return fits;
    };
    // The word must not begin with a capital P, which makes the viewer's area symmetric.
    if (!append(snprintf(out, cap, "%s %d %d %d %d 0 0 0 0 0 0 0\n", wholeGlobe ? "Globe" : "Area",
                         west, east, north, south))) {
        return false;
    }
    const char* gap = "";
    if (extras.hasBounds &&
        !append(snprintf(out + used, cap - used, "west=%.10g east=%.10g north=%.10g south=%.10g",
                         extras.west, extras.east, extras.north, extras.south))) {
        return false;
    }
    if (extras.hasBounds) gap = " ";
    if (extras.hasRadius &&
        !append(snprintf(out + used, cap - used, "%sradius_km=%.10g", gap, extras.radiusKm))) {
        return false;
    }
    if (extras.hasRadius) gap = " ";
    if (extras.hasNoData &&
        !append(snprintf(out + used, cap - used, "%snodata=%d", gap, extras.noData))) {
        return false;
    }
    if (extras.hasNoData) gap = " ";
    if (extras.unit[0] != '\0' &&
        !append(snprintf(out + used, cap - used, "%sunit=%s", gap, extras.unit))) {
        return false;
    }
    if (extras.unit[0] != '\0') gap = " ";
    return gap[0] == '\0' || append(snprintf(out + used, cap - used, "\n"));
}

#include "ui/profile.h"

#include <algorithm>
#include <cmath>

#include "base/viewer_state.h"
#include "mesh/geo.h"
#include "ui/markers.h"

namespace {

// Fractions this close to a grid line are on it: round-off must not lend a NoData neighbour
// a weight that turns a real point into a gap.
constexpr double ON_GRID_LINE = 1e-9;

struct Vector3 {
    double x, y, z;
};

Vector3 unitVector(double lngDeg, double latDeg) {
    const double lng = lngDeg * RADIANS_PER_TRUE_DEGREE;
    const double lat = latDeg * RADIANS_PER_TRUE_DEGREE;
    return {std::cos(lat) * std::cos(lng), std::cos(lat) * std::sin(lng), std::sin(lat)};
}

double dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 normalised(const Vector3& v) {
    const double length = std::sqrt(dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// Splits a fractional grid coordinate into its lower point and the weight of the next one.
void splitCoordinate(double value, int* lower, double* weight) {
    double base = std::floor(value);
    double fraction = value - base;
    if (fraction < ON_GRID_LINE) fraction = 0.0;
    if (fraction > 1.0 - ON_GRID_LINE) {
        base += 1.0;
        fraction = 0.0;
    }
    *lower = static_cast<int>(base);
    *weight = fraction;
}

// Grid column and row of a geographic position; longitudes east of the area by whole turns
// are brought back into it.
void gridPosition(double lng, double lat, double* col, double* row) {
    const double east = std::fmod(lng - viewer.exactWest, 360.0);
    *col = gridColumnOf(viewer.exactWest + (east < 0.0 ? east + 360.0 : east));
    *row = gridRowOf(lat);
}

// Sample spacing of the grid on the ground, as an angle in radians at the body's centre: the
// finer of one row and one column.
double gridSpacingRadians() {
    const double lngStep = std::fabs(viewer.exactEast - viewer.exactWest) / viewer.gridCols;
    const double latStep = std::fabs(viewer.exactNorth - viewer.exactSouth) / viewer.gridRows;
    return std::min(lngStep, latStep) * RADIANS_PER_TRUE_DEGREE;
}

int intervalsFor(double units) {
    const double wanted = std::ceil(units - ON_GRID_LINE);
    return static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(MAX_PROFILE_SAMPLES - 1)));
}

void storeSample(ElevationProfile* profile, int i, double col, double row, double lng, double lat) {
    ProfileSample& sample = profile->samples[i];
    sample.longitude = lng;
    sample.latitude = lat;
    sample.noData = !gridHeightAt(col, row, &sample.height);
    if (sample.noData) sample.height = 0.0f;
}

// Points along the great circle from marker 1 to marker 2, by spherical interpolation of
// their unit vectors.
void sampleGreatCircle(ElevationProfile* profile, const double lng[2], const double lat[2]) {
    const Vector3 a = unitVector(lng[0], lat[0]);
    const Vector3 b = unitVector(lng[1], lat[1]);
    const Vector3 normal = cross(a, b);
    const double sine = std::sqrt(dot(normal, normal));
    const double angle = std::atan2(sine, dot(a, b));
    const int intervals = intervalsFor(angle / gridSpacingRadians());
    // The direction along the path at a: towards b, or for antipodal markers (every great
    // circle joins them) the one over the nearer pole.
    Vector3 along{0.0, 0.0, 0.0};
    if (sine > 1e-12) {
        along = normalised(cross(normal, a));
    } else if (std::fabs(a.z) < 1.0 - 1e-12) {
        const Vector3 north{0.0, 0.0, 1.0};
        along = normalised(cross(cross(a, north), a));
        if (a.z < 0.0) along = {-along.x, -along.y, -along.z};
    }
    for (int i = 0; i <= intervals; i++) {
        const double t = angle * i / intervals;
        const Vector3 p{a.x * std::cos(t) + along.x * std::sin(t),
                        a.y * std::cos(t) + along.y * std::sin(t),
                        a.z * std::cos(t) + along.z * std::sin(t)};
        double pointLng = std::atan2(p.y, p.x) / RADIANS_PER_TRUE_DEGREE;
        const double pointLat = std::asin(std::clamp(p.z, -1.0, 1.0)) / RADIANS_PER_TRUE_DEGREE;
        double col = 0.0;
        double row = 0.0;
        gridPosition(pointLng, pointLat, &col, &row);
        pointLng = gridLongitude(col);
        storeSample(profile, i, col, row, pointLng, pointLat);
    }
    profile->count = intervals + 1;
}

void sampleStraightLine(ElevationProfile* profile) {
    const double col0 = viewer.markerCol[0];
    const double row0 = viewer.markerRow[0];
    const double dCol = viewer.markerCol[1] - col0;
    const double dRow = viewer.markerRow[1] - row0;
    const int intervals = intervalsFor(std::max(std::fabs(dCol), std::fabs(dRow)));
    for (int i = 0; i <= intervals; i++) {
        const double f = static_cast<double>(i) / intervals;
        const double col = col0 + dCol * f;
        const double row = row0 + dRow * f;
        storeSample(profile, i, col, row, gridLongitude(col), gridLatitude(row));
    }
    profile->count = intervals + 1;
}

}  // namespace

bool gridHeightAt(double col, double row, float* height) {
    const int cols = viewer.gridCols;
    const int rows = viewer.gridRows;
    int c0 = 0;
    int r0 = 0;
    double fc = 0.0;
    double fr = 0.0;
    // A whole globe's caps close the half rows between its last points and the poles; they
    // carry those points' heights.
    if (viewer.wholeGlobe && viewer.cellCentres) row = std::clamp(row, 0.0, rows - 1.0);
    splitCoordinate(col, &c0, &fc);
    splitCoordinate(row, &r0, &fr);
    if (r0 < 0 || r0 >= rows || (fr > 0.0 && r0 + 1 >= rows)) return false;
    const bool wraps = viewer.wholeGlobe;
    if (c0 < 0 || c0 >= cols || (fc > 0.0 && c0 + 1 >= cols && !wraps)) return false;
    const int c1 = c0 + 1 >= cols ? 0 : c0 + 1;
    const int corners[4][2] = {{c0, r0}, {c1, r0}, {c0, r0 + 1}, {c1, r0 + 1}};
    const double weights[4] = {(1 - fc) * (1 - fr), fc * (1 - fr), (1 - fc) * fr, fc * fr};
    double sum = 0.0;
    for (int k = 0; k < 4; k++) {
        if (weights[k] == 0.0) continue;
        const int index = cellIndex(corners[k][0], corners[k][1]);
        if (noDataCells[index]) return false;
        sum += weights[k] * sourceHeights[index];
    }
    *height = static_cast<float>(sum);
    return true;
}

void buildProfile(ElevationProfile* profile) {
    double lng[2];
    double lat[2];
    for (int k = 0; k < 2; k++) {
        lng[k] = gridLongitude(viewer.markerCol[k]);
        lat[k] = gridLatitude(viewer.markerRow[k]);
    }
    if (viewer.sphereFlag == 1) {
        sampleGreatCircle(profile, lng, lat);
    } else {
        sampleStraightLine(profile);
    }
    // The ends are the markers' own points, not round-trips through the trigonometry.
    const int last = profile->count - 1;
    for (int k = 0; k < 2; k++) {
        const int i = k == 0 ? 0 : last;
        storeSample(profile, i, viewer.markerCol[k], viewer.markerRow[k], lng[k], lat[k]);
    }

    // The same positions and the same function as the HUD's "Distance:" figure.
    double half = 0.0;
    profile->lengthKm = markerDistance(lng[0], lat[0], lng[1], lat[1], &half);

    profile->anyHeight = false;
    for (int i = 0; i <= last; i++) {
        ProfileSample& sample = profile->samples[i];
        sample.distanceKm = i == last ? profile->lengthKm : profile->lengthKm * i / last;
        if (sample.noData) continue;
        if (!profile->anyHeight) {
            profile->lowest = sample.height;
            profile->highest = sample.height;
            profile->anyHeight = true;
        }
        profile->lowest = std::min(profile->lowest, sample.height);
        profile->highest = std::max(profile->highest, sample.height);
    }
}

/*
 * Lays out profile samples as CSV text in the caller's buffer, appending each row at the running
 * length. Running out of room at any point gives up the whole text, not just the last row.
 */
#include "data/profile_csv.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// A value that rounds to zero at the printed precision prints as 0, never as "-0.0".
double printable(double value, double halfUnit) {
    // At half unit 0.05 a height of -0.04 becomes 0, while -0.06 passes and prints as "-0.1".
    return std::fabs(value) < halfUnit ? 0.0 : value;
}

}  // namespace

int formatProfileCsv(const ProfileSample* samples, int count, char* out, int cap) {
    // Without a single byte not even the empty string fits, so out is left alone.
    if (cap <= 0) return -1;
    out[0] = '\0';
    const int headerLength = static_cast<int>(strlen(PROFILE_CSV_HEADER));
    if (headerLength >= cap) return -1;
    memcpy(out, PROFILE_CSV_HEADER, headerLength + 1);
    int length = headerLength;
    for (int i = 0; i < count; i++) {
        const ProfileSample& s = samples[i];
        const double distance = printable(s.distanceKm, 0.0000005);
        const double lng = printable(s.longitude, 0.0000005);
        const double lat = printable(s.latitude, 0.0000005);
        const int room = cap - length;
        int written = 0;
        if (s.noData) {
            written = snprintf(out + length, room, "%.6f,%.6f,%.6f,\n", distance, lng, lat);
        } else {
            written = snprintf(out + length, room, "%.6f,%.6f,%.6f,%.1f\n", distance, lng, lat,
                               printable(s.height, 0.05));
        }
        // room counts the terminator, so a row exactly as long as room has already lost its line
        // end.
        if (written < 0 || written >= room) {
            out[0] = '\0';
            return -1;
        }
        length += written;
    }
    return length;
}

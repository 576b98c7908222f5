// The CSV layout of an elevation profile: one header line, then one row per sample from the
// first marker to the second. A sample without data keeps its row with an empty height field,
// so distances and positions stay continuous and spreadsheets read the hole as a blank cell.
#pragma once

constexpr const char* PROFILE_CSV_HEADER = "distance_km,longitude,latitude,height_m\n";
// Room for the longest row the viewer writes; a longer one (absurd coordinates) is refused.
constexpr int PROFILE_CSV_ROW_CAP = 64;

// One point of a profile: distance along the path from the first marker, its position in
// geographic degrees and its height in metres, or no height at all. Distances and positions are
// written to the millimetre and the decimetre on the ground, heights to the decimetre.
struct ProfileSample {
    double distanceKm;
    double longitude;
    double latitude;
    float height;
    bool noData;
};

// Writes the CSV text of count samples into out (cap bytes, zero-terminated). Returns the
// length of the text, or -1 when it does not fit; out is then left without a partial text.
int formatProfileCsv(const ProfileSample* samples, int count, char* out, int cap);

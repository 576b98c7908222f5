// Builds the demo globe's heights and texture map in static arrays. The relief is laid in the
// order the real planet formed it: old cratered highlands and the northern plains, the great
// impact basins, a heavy bombardment, then the volcanic rises, shields and canyons that cover
// it, polar caps and a last sprinkle of fresh craters. Features sit at their real places, in
// degrees east of the grid's first column, so the viewer's landmark keys find them.
#include "tools/make_demo/demo_terrain.h"

#include <cmath>

int16_t demoHeights[DEMO_POINTS];
uint8_t demoTexture[textureMapSize(DEMO_SIZE, DEMO_SIZE)];

namespace {

constexpr float DEGREE = 0.017453292519943f;  // radians per degree
constexpr float KM_PER_DEGREE = 59.16f;       // along a great circle of Mars
constexpr float BODY_RADIUS_M = 3389500.0f;   // for the slopes that shade the texture
constexpr float ROW_STEP = 180.0f / (DEMO_SIZE - 1);
constexpr float COLUMN_STEP = 360.0f / DEMO_SIZE;
constexpr float FILL_LEVEL = -7600.0f;  // metres

// Working fields, row-major like the output.
float relief[DEMO_POINTS];      // metres
float detail[DEMO_POINTS];      // fine roughness, -1..1, reused for textures of floors
float lowland[DEMO_POINTS];     // 1 on the northern plains, 0 on the old highlands
float volcanic[DEMO_POINTS];    // 1 where young lava and shields cover the ground
float basinFloor[DEMO_POINTS];  // 1 on the dusty floors of the big basins
float trough[DEMO_POINTS];      // depth of the canyon cut at each point, metres

float rowCos[DEMO_SIZE];
float rowSin[DEMO_SIZE];
float columnCos[DEMO_SIZE];
float columnSin[DEMO_SIZE];

float clamp01(float x) {
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Works for edge0 > edge1 as well, falling instead of rising.
float smoothStep(float edge0, float edge1, float x) {
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float square(float x) {
    return x * x;
}

void unitVector(float latitude, float longitude, float out[3]) {
    const float la = latitude * DEGREE;
    const float lo = longitude * DEGREE;
    out[0] = std::cos(la) * std::cos(lo);
    out[1] = std::cos(la) * std::sin(lo);
    out[2] = std::sin(la);
}

void pointVector(int index, float out[3]) {
    const int row = index / DEMO_SIZE;
    const int col = index % DEMO_SIZE;
    out[0] = rowCos[row] * columnCos[col];
    out[1] = rowCos[row] * columnSin[col];
    out[2] = rowSin[row];
}

// --- Noise: value noise on a 3-D lattice, sampled on the unit sphere so that it is seamless
// across the date line and smooth over the poles. ---

// A fixed shuffle of 0..255 (doubled so sums of two entries need no wrap) and one value per
// lattice hash, both made from the fixed random stream below before any noise is sampled.
int latticePermutation[512];
float latticeValues[256];

float latticeValue(int x, int y, int z) {
    const int h =
        latticePermutation[latticePermutation[latticePermutation[x & 255] + (y & 255)] + (z & 255)];
    return latticeValues[h];
}

// Rounds down; faster than std::floor, which the baseline instruction set makes a call.
int floorToInt(float x) {
    const int i = static_cast<int>(x);
    return x < static_cast<float>(i) ? i - 1 : i;
}

// The smooth fade of the lattice interpolation, for t in 0..1.
float fade(float t) {
    return t * t * (3.0f - 2.0f * t);
}

float valueNoise(float x, float y, float z) {
    const int ix = floorToInt(x);
    const int iy = floorToInt(y);
    const int iz = floorToInt(z);
    const float tx = fade(x - static_cast<float>(ix));
    const float ty = fade(y - static_cast<float>(iy));
    const float tz = fade(z - static_cast<float>(iz));
    const float c000 = latticeValue(ix, iy, iz);
    const float c100 = latticeValue(ix + 1, iy, iz);
    const float c010 = latticeValue(ix, iy + 1, iz);
    const float c110 = latticeValue(ix + 1, iy + 1, iz);
    const float c001 = latticeValue(ix, iy, iz + 1);
    const float c101 = latticeValue(ix + 1, iy, iz + 1);
    const float c011 = latticeValue(ix, iy + 1, iz + 1);
    const float c111 = latticeValue(ix + 1, iy + 1, iz + 1);
    const float x00 = lerp(c000, c100, tx);
    const float x10 = lerp(c010, c110, tx);
    const float x01 = lerp(c001, c101, tx);
    const float x11 = lerp(c011, c111, tx);
    return lerp(lerp(x00, x10, ty), lerp(x01, x11, ty), tz);
}

// Octaves of value noise, each twice as fine and half as strong; about -1..1. Each field
// samples its own stretch of the lattice.
float fractalNoise(const float p[3], float frequency, int octaves, int field) {
    const float shift = 41.3f * field;
    float sum = 0.0f;
    float amplitude = 1.0f;
    float norm = 0.0f;
    for (int octave = 0; octave < octaves; octave++) {
        // The odd offsets keep the octaves' lattices from lining up at the origin.
        sum += amplitude * valueNoise(p[0] * frequency + shift + 17.3f * octave,
                                      p[1] * frequency - 0.7f * shift - 9.1f * octave,
                                      p[2] * frequency + 0.3f * shift + 3.7f * octave);
        norm += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.03f;
    }
    return 1.6f * sum / norm;
}

// --- Random numbers for the lattice and the craters: a fixed stream, the same every run. ---

uint64_t randomState;

uint64_t nextRandom() {
    randomState += 0x9e3779b97f4a7c15ull;
    uint64_t z = randomState;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

float uniformRandom() {
    return static_cast<float>(nextRandom() >> 40) * (1.0f / 16777216.0f);
}

// Calls visit(index, t) for every grid point whose angular distance from the centre is at
// most reach x radius degrees; t is that distance in units of radius.
template <typename Visit>
void forEachNear(float latitude, float longitude, float radius, float reach, Visit visit) {
    const float cap = radius * reach;
    float centre[3];
    unitVector(latitude, longitude, centre);
    const float chordLimit = square(2.0f * std::sin(0.5f * cap * DEGREE));

    int rowFirst = static_cast<int>(std::floor((90.0f - latitude - cap) / ROW_STEP));
    int rowLast = static_cast<int>(std::ceil((90.0f - latitude + cap) / ROW_STEP));
    if (rowFirst < 0) rowFirst = 0;
    if (rowLast > DEMO_SIZE - 1) rowLast = DEMO_SIZE - 1;

    // The widest longitude span of a cap is at its centre's latitude; a cap over a pole
    // takes whole rows.
    int colFirst = 0;
    int colCount = DEMO_SIZE;
    if (std::fabs(latitude) + cap < 89.0f) {
        const float half = std::asin(std::sin(cap * DEGREE) / std::cos(latitude * DEGREE)) / DEGREE;
        colFirst = static_cast<int>(std::floor((longitude - half) / COLUMN_STEP)) - 1;
        colCount = static_cast<int>(std::ceil(2.0f * half / COLUMN_STEP)) + 3;
        if (colCount > DEMO_SIZE) colCount = DEMO_SIZE;
    }
    for (int row = rowFirst; row <= rowLast; row++) {
        for (int k = 0; k < colCount; k++) {
            const int col = ((colFirst + k) % DEMO_SIZE + DEMO_SIZE) % DEMO_SIZE;
            const int index = row * DEMO_SIZE + col;
            float p[3];
            pointVector(index, p);
            const float chord =
                square(p[0] - centre[0]) + square(p[1] - centre[1]) + square(p[2] - centre[2]);
            if (chord > chordLimit) continue;
            const float angle = 2.0f * std::asin(0.5f * std::sqrt(chord)) / DEGREE;
            visit(index, angle / radius);
        }
    }
}

// --- The layers, oldest first. ---

void prepareTables() {
    randomState = 0x5eed0000ull;
    for (int i = 0; i < 256; i++) {
        latticePermutation[i] = i;
        latticeValues[i] = 2.0f * uniformRandom() - 1.0f;
    }
    for (int i = 255; i > 0; i--) {
        const int j = static_cast<int>(nextRandom() % static_cast<uint64_t>(i + 1));
        const int swap = latticePermutation[i];
        latticePermutation[i] = latticePermutation[j];
        latticePermutation[j] = swap;
    }
    for (int i = 0; i < 256; i++)
        latticePermutation[256 + i] = latticePermutation[i];
    for (int row = 0; row < DEMO_SIZE; row++) {
        const float la = demoRowLatitude(row) * DEGREE;
        rowCos[row] = std::cos(la);
        rowSin[row] = std::sin(la);
    }
    for (int col = 0; col < DEMO_SIZE; col++) {
        const float lo = demoColumnLongitude(col) * DEGREE;
        columnCos[col] = std::cos(lo);
        columnSin[col] = std::sin(lo);
    }
}

// The crustal dichotomy: rough highlands in the south, smooth plains about five kilometres
// lower in the north, the boundary wandering on a tilted circle.
void layHighlandsAndPlains() {
    float plainsCentre[3];
    unitVector(62.0f, 190.0f, plainsCentre);
    for (int index = 0; index < DEMO_POINTS; index++) {
        float p[3];
        pointVector(index, p);
        const float rough = fractalNoise(p, 3.0f, 7, 1);
        const float wobble = fractalNoise(p, 1.4f, 3, 2);
        const float broad = fractalNoise(p, 0.9f, 3, 3);
        const float dot = p[0] * plainsCentre[0] + p[1] * plainsCentre[1] + p[2] * plainsCentre[2];
        const float theta = std::acos(dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot)) / DEGREE;
        const float edge = 58.0f + 16.0f * wobble;
        const float plains = 1.0f - smoothStep(edge - 5.0f, edge + 5.0f, theta);
        const float latitude = demoRowLatitude(index / DEMO_SIZE);
        const float highland = 1300.0f + 1200.0f * broad +
                               900.0f * smoothStep(0.0f, -55.0f, latitude) + 900.0f * rough;
        const float lowPlain = -4300.0f + 500.0f * broad + 120.0f * rough;
        relief[index] = lerp(highland, lowPlain, plains);
        detail[index] = rough;
        lowland[index] = plains;
        volcanic[index] = 0.0f;
        basinFloor[index] = 0.0f;
        trough[index] = 0.0f;
    }
}

struct Basin {
    float latitude;
    float longitude;
    float radius;  // degrees, to the rim crest
    float floor;   // metres
    float rim;     // metres above the surroundings
};

void carveBasins() {
    static const Basin basins[] = {
        {-42.4f, 70.5f, 19.0f, -7900.0f, 1800.0f},   // Hellas
        {-49.7f, 317.5f, 14.0f, -3600.0f, 2000.0f},  // Argyre
        {13.9f, 87.8f, 11.0f, -3900.0f, 1200.0f},    // Isidis
        {46.7f, 110.0f, 26.0f, -5200.0f, 600.0f},    // Utopia
        {27.0f, 320.0f, 13.0f, -3900.0f, 700.0f},    // Chryse
        {-28.0f, 18.0f, 9.0f, -1200.0f, 900.0f},     // old, worn down
        {-62.0f, 185.0f, 10.0f, -800.0f, 700.0f},    // old, worn down
    };
    for (const Basin& basin : basins) {
        forEachNear(basin.latitude, basin.longitude, basin.radius, 1.8f, [&](int i, float t) {
            if (t < 1.0f) {
                const float keep = smoothStep(0.25f, 1.0f, t);
                relief[i] = lerp(basin.floor + 250.0f * detail[i], relief[i], keep);
                const float floorShare = 1.0f - smoothStep(0.5f, 0.9f, t);
                if (floorShare > basinFloor[i]) basinFloor[i] = floorShare;
            }
            relief[i] += basin.rim * std::exp(-square((t - 1.0f) / 0.22f));
        });
    }
}

// A bowl with a raised rim and an ejecta blanket; big ones get a flat floor and a central
// peak. Sizes in kilometres, depth and rim in metres.
void stampCrater(float latitude, float longitude, float radiusKm, float depth, float rim) {
    const float diameter = 2.0f * radiusKm;
    const float floorEdge = diameter > 30.0f ? 0.45f : 0.0f;
    const float peak = diameter > 40.0f ? 0.25f * depth : 0.0f;
    const float outer = 2.5f;
    const float outerFall = 1.0f / (outer * outer * outer);
    forEachNear(latitude, longitude, radiusKm / KM_PER_DEGREE, outer, [&](int i, float t) {
        float change;
        if (t < 1.0f) {
            const float f = t <= floorEdge ? 0.0f : (t - floorEdge) / (1.0f - floorEdge);
            change = -depth + (depth + rim) * f * f;
            if (peak > 0.0f && t < 0.2f) change += peak * (1.0f - t / 0.2f);
        } else {
            change = rim * (1.0f / (t * t * t) - outerFall) / (1.0f - outerFall);
        }
        relief[i] += change;
    });
}

// A population of craters with a power-law size spread. Old craters are rarer and shallower
// on the plains that later buried them; young ones are rarer on the young lava.
void scatterCraters(int count, float smallest, float largest, float freshest, float stalest,
                    bool young, uint64_t seed) {
    randomState = seed;
    const float alpha = 2.0f;
    const float spread = 1.0f - std::pow(smallest / largest, alpha);
    for (int k = 0; k < count; k++) {
        // Draw every number first so that a rejected crater leaves the stream as it was.
        const float z = 2.0f * uniformRandom() - 1.0f;
        const float longitude = 360.0f * uniformRandom();
        const float size = uniformRandom();
        const float freshness = lerp(stalest, freshest, uniformRandom());
        const float chance = uniformRandom();

        const float latitude = std::asin(z) / DEGREE;
        const float radiusKm = smallest * std::pow(1.0f - size * spread, -1.0f / alpha);
        const int centre = demoRowOf(latitude) * DEMO_SIZE + demoColumnOf(longitude);
        // Ice hides craters near the poles.
        const float polar = smoothStep(75.0f, 82.0f, std::fabs(latitude));
        float keep = young ? 1.0f - 0.75f * volcanic[centre] : 1.0f - 0.65f * lowland[centre];
        keep *= 1.0f - polar;
        if (chance > keep) continue;

        const float diameter = 2.0f * radiusKm;
        float depthKm = 0.36f * std::pow(diameter, 0.49f);
        if (depthKm > 0.2f * diameter) depthKm = 0.2f * diameter;
        if (depthKm > 2.8f) depthKm = 2.8f;
        float depth = 1000.0f * depthKm * freshness;
        const float buried =
            lowland[centre] > basinFloor[centre] ? lowland[centre] : basinFloor[centre];
        if (!young) depth *= 1.0f - 0.6f * buried;
        stampCrater(latitude, longitude, radiusKm, depth, 0.3f * depth);
    }
}

struct Rise {
    float latitude;
    float longitude;
    float radius;  // degrees
    float level;   // metres the lava plains reach at the centre
};

// Broad volcanic rises that flood the older ground, craters and all.
void raiseVolcanicProvinces() {
    static const Rise rises[] = {
        {0.0f, 252.0f, 24.0f, 6500.0f},   // Tharsis
        {-14.0f, 258.0f, 9.0f, 7500.0f},  // Syria and Solis plana
        {24.0f, 147.0f, 10.0f, 1500.0f},  // Elysium
    };
    for (const Rise& rise : rises) {
        forEachNear(rise.latitude, rise.longitude, rise.radius, 2.2f, [&](int i, float t) {
            const float cover = std::exp(-t * t);
            relief[i] = lerp(relief[i], rise.level + 400.0f * detail[i], cover);
            if (cover > volcanic[i]) volcanic[i] = cover;
        });
    }
}

struct Volcano {
    float latitude;
    float longitude;
    float radiusKm;
    float summit;        // metres
    float scarp;         // share of the height that stands as a cliff at the foot
    float caldera;       // caldera radius as a share of the radius
    float calderaDepth;  // metres
};

void buildShieldVolcanoes() {
    static const Volcano volcanoes[] = {
        {18.65f, 226.2f, 310.0f, 21800.0f, 0.3f, 0.14f, 3000.0f},  // Olympus Mons
        {11.9f, 255.9f, 220.0f, 18200.0f, 0.0f, 0.12f, 3000.0f},   // Ascraeus Mons
        {1.5f, 247.0f, 200.0f, 14000.0f, 0.0f, 0.12f, 4000.0f},    // Pavonis Mons
        {-8.3f, 239.9f, 230.0f, 17700.0f, 0.0f, 0.25f, 1500.0f},   // Arsia Mons
        {40.5f, 250.4f, 750.0f, 6800.0f, 0.0f, 0.08f, 600.0f},     // Alba Mons
        {25.0f, 146.9f, 210.0f, 14000.0f, 0.0f, 0.06f, 700.0f},    // Elysium Mons
        {32.1f, 150.2f, 90.0f, 4800.0f, 0.0f, 0.10f, 400.0f},      // Hecates Tholus
        {18.8f, 150.4f, 80.0f, 4100.0f, 0.0f, 0.15f, 600.0f},      // Albor Tholus
        {13.4f, 269.2f, 85.0f, 8500.0f, 0.0f, 0.15f, 800.0f},      // Tharsis Tholus
        {24.0f, 262.8f, 60.0f, 8200.0f, 0.0f, 0.12f, 500.0f},      // Ceraunius Tholus
        {-9.2f, 174.4f, 140.0f, 3200.0f, 0.0f, 0.10f, 300.0f},     // Apollinaris Mons
        {-21.4f, 106.5f, 150.0f, 3000.0f, 0.0f, 0.10f, 300.0f},    // Tyrrhenus Mons
    };
    for (const Volcano& v : volcanoes) {
        const float flankEnd = v.scarp > 0.0f ? 0.9f : 1.0f;
        forEachNear(v.latitude, v.longitude, v.radiusKm / KM_PER_DEGREE, 1.0f, [&](int i, float t) {
            // The summit height stands at the caldera rim; the flanks fall away concave.
            const float along = clamp01((t - v.caldera) / (flankEnd - v.caldera));
            const float flank = std::pow(1.0f - along, 1.35f);
            const float share =
                v.scarp * (1.0f - smoothStep(flankEnd, 1.0f, t)) + (1.0f - v.scarp) * flank;
            relief[i] = lerp(relief[i], v.summit + 150.0f * detail[i], share);
            relief[i] -=
                v.calderaDepth * (1.0f - smoothStep(0.75f * v.caldera, 1.15f * v.caldera, t));
            const float cover = clamp01(3.0f * share);
            if (cover > volcanic[i]) volcanic[i] = cover;
        });
    }
}

struct Canyon {
    float latitude0;
    float longitude0;
    float latitude1;
    float longitude1;
    float halfWidth;  // degrees
    float depth;      // metres below the plateau
};

float segmentDistance(float latitude, float longitude, const Canyon& c) {
    const float scale = std::cos(0.5f * (c.latitude0 + c.latitude1) * DEGREE);
    const float ax = (c.longitude1 - c.longitude0) * scale;
    const float ay = c.latitude1 - c.latitude0;
    const float px = (longitude - c.longitude0) * scale;
    const float py = latitude - c.latitude0;
    const float s = clamp01((px * ax + py * ay) / (ax * ax + ay * ay));
    return std::sqrt(square(px - s * ax) + square(py - s * ay));
}

// The canyon system east of Tharsis: a chain of flat-floored troughs with steep walls; where
// troughs overlap the deeper cut wins.
void cutCanyons() {
    static const Canyon canyons[] = {
        {-7.0f, 256.0f, -8.0f, 266.0f, 0.7f, 2500.0f},    // Noctis Labyrinthus
        {-8.0f, 266.0f, -9.5f, 276.0f, 1.0f, 5500.0f},    // Ius Chasma
        {-9.5f, 276.0f, -10.0f, 286.0f, 2.0f, 7000.0f},   // Melas Chasma
        {-10.0f, 286.0f, -12.5f, 296.0f, 1.8f, 6500.0f},  // Coprates Chasma
        {-12.5f, 296.0f, -13.5f, 304.0f, 1.2f, 6000.0f},  // Coprates Chasma, east
        {-13.5f, 304.0f, -11.0f, 312.0f, 1.4f, 5000.0f},  // Eos Chasma
        {-11.0f, 312.0f, -5.0f, 322.0f, 1.6f, 2500.0f},   // Capri Chasma, into the chaos
        {-6.0f, 283.0f, -5.5f, 293.0f, 1.2f, 5000.0f},    // Candor Chasma
        {-1.0f, 278.0f, -1.2f, 284.0f, 0.6f, 4000.0f},    // Hebes Chasma
    };
    for (const Canyon& c : canyons) {
        const float midLatitude = 0.5f * (c.latitude0 + c.latitude1);
        const float midLongitude = 0.5f * (c.longitude0 + c.longitude1);
        const float reach = 0.5f * std::sqrt(square(c.latitude1 - c.latitude0) +
                                             square(c.longitude1 - c.longitude0)) +
                            2.0f * c.halfWidth;
        forEachNear(midLatitude, midLongitude, reach, 1.0f, [&](int i, float) {
            const float latitude = demoRowLatitude(i / DEMO_SIZE);
            const float longitude = demoColumnLongitude(i % DEMO_SIZE);
            const float d = segmentDistance(latitude, longitude, c);
            const float wall = c.halfWidth * (1.0f + 0.25f * detail[i]);
            const float cut = c.depth * (1.0f - smoothStep(0.55f * wall, wall, d));
            if (cut > trough[i]) trough[i] = cut;
        });
    }
    for (int i = 0; i < DEMO_POINTS; i++)
        relief[i] -= trough[i];
}

// Layered ice domes over both poles; the southern one sits off the pole as on Mars.
void layPolarCaps() {
    forEachNear(90.0f, 0.0f, 9.5f, 1.0f, [](int i, float t) {
        relief[i] += 2200.0f * std::sqrt(clamp01(1.0f - t * t)) * (0.9f + 0.1f * detail[i]);
    });
    forEachNear(-87.0f, 315.0f, 9.0f, 1.0f, [](int i, float t) {
        relief[i] += 3000.0f * std::sqrt(clamp01(1.0f - t * t)) * (0.9f + 0.1f * detail[i]);
    });
}

}  // namespace

float demoRowLatitude(int row) {
    return 90.0f - ROW_STEP * row;
}

float demoColumnLongitude(int col) {
    return COLUMN_STEP * col;
}

int demoRowOf(float latitude) {
    int row = static_cast<int>(std::lround((90.0f - latitude) / ROW_STEP));
    return row < 0 ? 0 : (row > DEMO_SIZE - 1 ? DEMO_SIZE - 1 : row);
}

int demoColumnOf(float longitude) {
    const int col = static_cast<int>(std::lround(longitude / COLUMN_STEP));
    return (col % DEMO_SIZE + DEMO_SIZE) % DEMO_SIZE;
}

void buildDemoHeights() {
    prepareTables();
    layHighlandsAndPlains();
    carveBasins();
    scatterCraters(10000, 11.0f, 220.0f, 0.6f, 0.15f, false, 0x5eed0001ull);
    raiseVolcanicProvinces();
    buildShieldVolcanoes();
    cutCanyons();
    layPolarCaps();
    scatterCraters(1500, 11.0f, 70.0f, 1.0f, 0.6f, true, 0x5eed0002ull);
    for (int i = 0; i < DEMO_POINTS; i++) {
        // Sediment fills the deepest floors: heights below the fill level settle softly to it.
        if (relief[i] < FILL_LEVEL) {
            relief[i] = FILL_LEVEL - 600.0f * std::tanh((FILL_LEVEL - relief[i]) / 600.0f);
        }
        const float h = std::round(relief[i]);
        demoHeights[i] =
            static_cast<int16_t>(h < -32768.0f ? -32768.0f : (h > 32767.0f ? 32767.0f : h));
    }
}

void buildDemoTexture() {
    struct Tone {
        float r, g, b;
    };
    const Tone dust = {0.74f, 0.46f, 0.28f};
    const Tone plains = {0.54f, 0.37f, 0.27f};
    const Tone dark = {0.36f, 0.25f, 0.19f};
    const Tone lava = {0.85f, 0.60f, 0.40f};
    const Tone basinDust = {0.86f, 0.66f, 0.48f};
    const Tone ice = {0.95f, 0.94f, 0.92f};
    // Light from the north-west, 35 degrees above the horizon: east, north, up.
    const float light[3] = {-0.5792f, 0.5792f, 0.5736f};
    const float slopeGain = 5.0f;
    const float rowMetres = 2.0f * 3.14159265f * BODY_RADIUS_M * 0.5f / (DEMO_SIZE - 1);

    for (int row = 0; row < DEMO_SIZE; row++) {
        const float latitude = demoRowLatitude(row);
        const float across = rowCos[row] < 0.02f ? 0.02f : rowCos[row];
        const float columnMetres = 2.0f * 3.14159265f * BODY_RADIUS_M * across / DEMO_SIZE;
        const int north = row > 0 ? row - 1 : row;
        const int south = row < DEMO_SIZE - 1 ? row + 1 : row;
        for (int col = 0; col < DEMO_SIZE; col++) {
            const int i = row * DEMO_SIZE + col;
            const int east = row * DEMO_SIZE + (col + 1) % DEMO_SIZE;
            const int west = row * DEMO_SIZE + (col + DEMO_SIZE - 1) % DEMO_SIZE;
            const float gx = (relief[east] - relief[west]) / (2.0f * columnMetres);
            const float gy = (relief[north * DEMO_SIZE + col] - relief[south * DEMO_SIZE + col]) /
                             (static_cast<float>(south - north) * rowMetres);
            const float nx = -gx * slopeGain;
            const float ny = -gy * slopeGain;
            const float shade = (nx * light[0] + ny * light[1] + light[2]) /
                                (std::sqrt(nx * nx + ny * ny + 1.0f) * light[2]);
            const float lit = 0.5f + clamp01(0.5f + 0.6f * (shade - 1.0f));

            float p[3];
            pointVector(i, p);
            // Dark patches only in the low and middle latitudes, ice only near the poles.
            float darkness = 0.0f;
            if (std::fabs(latitude) < 60.0f) {
                darkness = smoothStep(0.1f, 0.45f, fractalNoise(p, 2.2f, 4, 4)) *
                           (1.0f - volcanic[i]) *
                           (1.0f - smoothStep(40.0f, 60.0f, std::fabs(latitude)));
            }
            float iceShare = 0.0f;
            if (std::fabs(latitude) > 70.0f) {
                const float iceEdge =
                    (latitude > 0.0f ? 80.0f : 82.0f) + 4.0f * fractalNoise(p, 6.0f, 3, 5);
                iceShare = smoothStep(iceEdge - 1.5f, iceEdge + 1.5f, std::fabs(latitude));
            }

            Tone c = {lerp(dust.r, plains.r, lowland[i]), lerp(dust.g, plains.g, lowland[i]),
                      lerp(dust.b, plains.b, lowland[i])};
            const float blends[4] = {0.8f * darkness, 0.7f * volcanic[i], 0.5f * basinFloor[i],
                                     iceShare};
            const Tone* targets[4] = {&dark, &lava, &basinDust, &ice};
            for (int k = 0; k < 4; k++) {
                c.r = lerp(c.r, targets[k]->r, blends[k]);
                c.g = lerp(c.g, targets[k]->g, blends[k]);
                c.b = lerp(c.b, targets[k]->b, blends[k]);
            }
            const float grain = lit * (1.0f + 0.06f * detail[i]);
            putTexturePoint(&demoTexture[texturePointAt(col, row, DEMO_SIZE)],
                            static_cast<uint8_t>(255.0f * clamp01(c.r * grain)),
                            static_cast<uint8_t>(255.0f * clamp01(c.g * grain)),
                            static_cast<uint8_t>(255.0f * clamp01(c.b * grain)));
        }
    }
}

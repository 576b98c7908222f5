#include "mesh/model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/viewer_state.h"
#include "data/grid.h"
#include "mesh/geo.h"

namespace {

// What a cell of the model is: the top over data, or the floor of a hole (solid only).
constexpr uint8_t NO_CELL = 0;
constexpr uint8_t TERRAIN = 1;
constexpr uint8_t FLOOR = 2;

// The heights a point's vertices stand at, lowest first.
enum Level { BASE, FLOOR_LEVEL, TOP };

// A latitude this close to 90 degrees is a pole, where a row of points is one point.
constexpr double POLE_LATITUDE = 90.0 - 1e-9;

// Where the model's points lie. Ring points are grid points off the poles, numbered
// column * ringRows + ring row; a globe has one more point at each pole. Cell (c, j) spans ring
// rows j - jOffset and the one below, columns c and c + 1 (on a globe the last column's cells
// reach round to the first, and the first and last rows of cells are the caps round the poles).
struct Layout {
    bool globe;
    int cols;
    int firstRow;  // grid row of ring row 0
    int ringRows;
    int northRow;  // globe: the grid row on the north pole, or -1 when the first ring ends there
    int southRow;
    int cellCols;
    int cellRows;
    int jOffset;
    int ringPoints;
    int northPole;  // globe: the poles' point numbers
    int southPole;
};

// Metres in the model from longitude, latitude and height above the sphere: on the map of a
// flat patch, or through three axes on the body (a partial sphere's axes are east, north and
// up at the area's centre, with the centre at 0; a globe's are east and away from the viewer at
// the centre's meridian on the equator and the north pole, with the body's centre at 0).
struct Frame {
    bool map;
    double radius;
    double centreLng;
    double centreLat;
    double eastScale;  // map metres per degree east
    double northScale;
    double axes[3][3];
    double upOffset;
    double exaggeration;
};

Frame frameOf(const Layout& layout) {
    Frame f{};
    f.radius = viewer.bodyRadiusKm * 1000.0;
    f.centreLng = (viewer.exactWest + viewer.exactEast) / 2.0;
    f.centreLat = (viewer.exactNorth + viewer.exactSouth) / 2.0;
    f.exaggeration = viewer.exaggeration;
    f.map = viewer.sphereFlag != 1;
    const double perDegree = f.radius * PI / 180.0;
    f.northScale = perDegree;
    f.eastScale = perDegree * std::cos(f.centreLat * PI / 180.0);
    const double lng = f.centreLng * PI / 180.0;
    const double lat = f.centreLat * PI / 180.0;
    if (layout.globe) {
        const double axes[3][3] = {{-std::sin(lng), std::cos(lng), 0.0},
                                   {-std::cos(lng), -std::sin(lng), 0.0},
                                   {0.0, 0.0, 1.0}};
        memcpy(f.axes, axes, sizeof axes);
    } else {
        const double axes[3][3] = {
            {-std::sin(lng), std::cos(lng), 0.0},
            {-std::sin(lat) * std::cos(lng), -std::sin(lat) * std::sin(lng), std::cos(lat)},
            {std::cos(lat) * std::cos(lng), std::cos(lat) * std::sin(lng), std::sin(lat)}};
        memcpy(f.axes, axes, sizeof axes);
        f.upOffset = f.radius;
    }
    return f;
}

void place(const Frame& f, double lng, double lat, double height, float* out) {
    const double up = height * f.exaggeration;
    if (f.map) {
        out[0] = static_cast<float>((lng - f.centreLng) * f.eastScale);
        out[1] = static_cast<float>((lat - f.centreLat) * f.northScale);
        out[2] = static_cast<float>(up);
        return;
    }
    const double r = f.radius + up;
    const double cosLat = std::cos(lat * PI / 180.0);
    const double body[3] = {r * cosLat * std::cos(lng * PI / 180.0),
                            r * cosLat * std::sin(lng * PI / 180.0),
                            r * std::sin(lat * PI / 180.0)};
    for (int axis = 0; axis < 3; axis++) {
        const double* a = f.axes[axis];
        const double v = a[0] * body[0] + a[1] * body[1] + a[2] * body[2];
        out[axis] = static_cast<float>(axis == 2 ? v - f.upOffset : v);
    }
}

bool pointHasData(int col, int row) {
    return noDataCells[cellIndex(col, row)] == 0;
}

// The source's own height, not the one drawn (which a sea level may have lowered).
double heightMetres(int col, int row) {
    return sourceHeights[cellIndex(col, row)];
}

Layout layoutOf() {
    Layout l{};
    l.globe = viewer.wholeGlobe;
    l.cols = viewer.gridCols;
    l.firstRow = 0;
    l.ringRows = viewer.gridRows;
    l.northRow = -1;
    l.southRow = -1;
    if (l.globe) {
        if (gridLatitude(0) >= POLE_LATITUDE) {
            l.northRow = 0;
            l.firstRow = 1;
            l.ringRows--;
        }
        if (l.ringRows > 1 && gridLatitude(viewer.gridRows - 1) <= -POLE_LATITUDE) {
            l.southRow = viewer.gridRows - 1;
            l.ringRows--;
        }
        l.cellCols = l.cols;
        l.cellRows = l.ringRows + 1;
        l.jOffset = 1;
    } else {
        l.cellCols = l.cols - 1;
        l.cellRows = l.ringRows - 1;
        l.jOffset = 0;
    }
    l.ringPoints = l.cols * l.ringRows;
    l.northPole = l.ringPoints;
    l.southPole = l.ringPoints + 1;
    return l;
}

// The point at column c and ring row k; on a globe columns wrap and the rows past either end
// are the poles.
int pointAt(const Layout& l, int c, int k) {
    if (l.globe) {
        if (k < 0) return l.northPole;
        if (k >= l.ringRows) return l.southPole;
        c = (c + l.cols) % l.cols;
    }
    return c * l.ringRows + k;
}

int cellAt(const Layout& l, int c, int j) {
    if (l.globe) c = (c + l.cellCols) % l.cellCols;
    return c * l.cellRows + j;
}

// Corners of cell (c, j): north-west, north-east, south-west, south-east.
void cellCorners(const Layout& l, int c, int j, int corners[4]) {
    const int k = j - l.jOffset;
    corners[0] = pointAt(l, c, k);
    corners[1] = pointAt(l, c + 1, k);
    corners[2] = pointAt(l, c, k + 1);
    corners[3] = pointAt(l, c + 1, k + 1);
}

// Every array a build works with; freed together.
struct Work {
    Layout layout;
    float* points;    // 3 per point: the top, or the point on the sphere where there is no data
    uint8_t* valid;   // per point
    uint8_t* colour;  // 3 per point
    uint8_t* cellType;
    int32_t* ids[3];  // per point and level: the vertex there, or -1
    int32_t* stack;   // the points still to look at for a pinch
    uint8_t* queued;
};

void freeWork(Work* w) {
    free(w->points);
    free(w->valid);
    free(w->colour);
    free(w->cellType);
    for (int32_t* ids : w->ids)
        free(ids);
    free(w->stack);
    free(w->queued);
}

// The pole's height and colour: the mean over the points with data of the grid row on it, or
// of the ring next to it.
void placePole(Work* w, const Frame& frame, int pole, int gridRow, bool north) {
    const Layout& l = w->layout;
    double sum = 0.0;
    double rgb[3] = {0.0, 0.0, 0.0};
    int count = 0;
    for (int c = 0; c < l.cols; c++) {
        if (!pointHasData(c, gridRow)) continue;
        sum += heightMetres(c, gridRow);
        const Colour& drawn = colours[cellIndex(c, gridRow)];
        rgb[0] += drawn.r;
        rgb[1] += drawn.g;
        rgb[2] += drawn.b;
        count++;
    }
    w->valid[pole] = count > 0;
    const double height = count > 0 ? sum / count : 0.0;
    place(frame, 0.0, north ? 90.0 : -90.0, height, w->points + 3 * pole);
    for (int i = 0; i < 3; i++)
        w->colour[3 * pole + i] = static_cast<uint8_t>(count > 0 ? std::lround(rgb[i] / count) : 0);
}

void placePoints(Work* w, const Frame& frame) {
    const Layout& l = w->layout;
    for (int c = 0; c < l.cols; c++) {
        const double lng = gridLongitude(c);
        for (int k = 0; k < l.ringRows; k++) {
            const int row = l.firstRow + k;
            const int p = pointAt(l, c, k);
            w->valid[p] = pointHasData(c, row);
            place(frame, lng, gridLatitude(row), w->valid[p] ? heightMetres(c, row) : 0.0,
                  w->points + 3 * p);
            const Colour& drawn = colours[cellIndex(c, row)];
            w->colour[3 * p] = drawn.r;
            w->colour[3 * p + 1] = drawn.g;
            w->colour[3 * p + 2] = drawn.b;
        }
    }
    if (!l.globe) return;
    placePole(w, frame, l.northPole, l.northRow >= 0 ? l.northRow : l.firstRow, true);
    placePole(w, frame, l.southPole, l.southRow >= 0 ? l.southRow : l.firstRow + l.ringRows - 1,
              false);
}

void classifyCells(Work* w, ModelKind kind) {
    const Layout& l = w->layout;
    const uint8_t without = kind == ModelKind::solid ? FLOOR : NO_CELL;
    for (int c = 0; c < l.cellCols; c++) {
        for (int j = 0; j < l.cellRows; j++) {
            int corners[4];
            cellCorners(l, c, j, corners);
            const bool data = w->valid[corners[0]] && w->valid[corners[1]] &&
                              w->valid[corners[2]] && w->valid[corners[3]];
            w->cellType[cellAt(l, c, j)] = data ? TERRAIN : without;
        }
    }
    if (kind != ModelKind::solid || !l.globe) return;
    // A cap is all top or all floor: with both, the pole's wall would be shared by every
    // change round it.
    for (const int j : {0, l.cellRows - 1}) {
        bool whole = true;
        for (int c = 0; c < l.cellCols; c++)
            whole = whole && w->cellType[cellAt(l, c, j)] == TERRAIN;
        if (whole) continue;
        for (int c = 0; c < l.cellCols; c++)
            w->cellType[cellAt(l, c, j)] = FLOOR;
    }
}

// A ring point with four cells round it, where a pinch can happen.
bool isInnerPoint(const Layout& l, int c, int k) {
    return l.globe || (c > 0 && c < l.cols - 1 && k > 0 && k < l.ringRows - 1);
}

void queuePoint(Work* w, int* top, int p) {
    const Layout& l = w->layout;
    if (p >= l.ringPoints || w->queued[p]) return;
    if (!isInnerPoint(l, p / l.ringRows, p % l.ringRows)) return;
    w->queued[p] = 1;
    w->stack[(*top)++] = p;
}

// Where the top and the floor meet at a point only corner to corner (top, floor, top, floor
// round it), four walls would share the point's one vertical edge. One of the two top cells
// becomes floor, until no point has such a pinch; a change may make one at a corner next to
// it, so those corners are looked at again.
void removePinches(Work* w) {
    const Layout& l = w->layout;
    int top = 0;
    for (int p = 0; p < l.ringPoints; p++)
        queuePoint(w, &top, p);
    while (top > 0) {
        const int p = w->stack[--top];
        w->queued[p] = 0;
        const int c = p / l.ringRows;
        const int j = p % l.ringRows + l.jOffset;
        const int round[4] = {cellAt(l, c - 1, j - 1), cellAt(l, c, j - 1), cellAt(l, c, j),
                              cellAt(l, c - 1, j)};
        const uint8_t* type = w->cellType;
        if (type[round[0]] != type[round[2]] || type[round[1]] != type[round[3]] ||
            type[round[0]] == type[round[1]]) {
            continue;
        }
        const int changed = type[round[0]] == TERRAIN ? round[0] : round[1];
        w->cellType[changed] = FLOOR;
        int corners[4];
        cellCorners(l, changed / l.cellRows, changed % l.cellRows, corners);
        for (const int corner : corners)
            queuePoint(w, &top, corner);
    }
}

// Collects triangles, or only counts them while out is null. A triangle with two corners on
// one vertex (a cell's side at a pole) is no triangle.
struct Sink {
    uint32_t* out;
    long long count;
};

void emit(Sink* sink, int32_t a, int32_t b, int32_t c) {
    if (a == b || b == c || a == c) return;
    if (sink->out != nullptr) {
        uint32_t* t = sink->out + 3 * sink->count;
        t[0] = static_cast<uint32_t>(a);
        t[1] = static_cast<uint32_t>(b);
        t[2] = static_cast<uint32_t>(c);
    }
    sink->count++;
}

// The cells of one type at one level, facing up.
void emitCells(const Work& w, uint8_t type, Level level, Sink* sink) {
    const Layout& l = w.layout;
    const int32_t* ids = w.ids[level];
    for (int c = 0; c < l.cellCols; c++) {
        for (int j = 0; j < l.cellRows; j++) {
            if (w.cellType[cellAt(l, c, j)] != type) continue;
            int p[4];
            cellCorners(l, c, j, p);
            emit(sink, ids[p[0]], ids[p[2]], ids[p[1]]);
            emit(sink, ids[p[1]], ids[p[2]], ids[p[3]]);
        }
    }
}

// A wall between the points u and v from level low up to level high, seen from the side it
// faces with u on the left. Each side stops at every level its point has on the way, so the
// vertical edge between two levels is the same edge in both walls that meet there.
void emitWall(const Work& w, int u, int v, Level low, Level high, Sink* sink) {
    int32_t left[3];
    int32_t right[3];
    int m = 0;
    int n = 0;
    for (int level = low; level <= high; level++) {
        if (w.ids[level][u] >= 0) left[m++] = w.ids[level][u];
        if (w.ids[level][v] >= 0) right[n++] = w.ids[level][v];
    }
    int i = 0;
    int k = 0;
    while (i < m - 1 || k < n - 1) {
        if (k == n - 1 || (i < m - 1 && i <= k)) {
            emit(sink, left[i], right[k], left[i + 1]);
            i++;
        } else {
            emit(sink, left[i], right[k], right[k + 1]);
            k++;
        }
    }
}

Level topLevel(uint8_t type) {
    return type == TERRAIN ? TOP : FLOOR_LEVEL;
}

// Walls where a top cell meets a floor cell: columns first, then rows.
void emitInnerWalls(const Work& w, Sink* sink) {
    const Layout& l = w.layout;
    const int firstCol = l.globe ? 0 : 1;
    const int lastCol = l.globe ? l.cols - 1 : l.cols - 2;
    for (int c = firstCol; c <= lastCol; c++) {
        for (int j = 0; j < l.cellRows; j++) {
            const uint8_t west = w.cellType[cellAt(l, c - 1, j)];
            const uint8_t east = w.cellType[cellAt(l, c, j)];
            if (west == east) continue;
            const int north = pointAt(l, c, j - l.jOffset);
            const int south = pointAt(l, c, j - l.jOffset + 1);
            if (west == FLOOR) {
                emitWall(w, north, south, FLOOR_LEVEL, TOP, sink);
            } else {
                emitWall(w, south, north, FLOOR_LEVEL, TOP, sink);
            }
        }
    }
    for (int c = 0; c < l.cellCols; c++) {
        for (int j = 1; j < l.cellRows; j++) {
            const uint8_t north = w.cellType[cellAt(l, c, j - 1)];
            const uint8_t south = w.cellType[cellAt(l, c, j)];
            if (north == south) continue;
            const int westPoint = pointAt(l, c, j - l.jOffset);
            const int eastPoint = pointAt(l, c + 1, j - l.jOffset);
            if (north == FLOOR) {
                emitWall(w, eastPoint, westPoint, FLOOR_LEVEL, TOP, sink);
            } else {
                emitWall(w, westPoint, eastPoint, FLOOR_LEVEL, TOP, sink);
            }
        }
    }
}

// Round the outside of a patch, from the base up to each cell's own level, facing out.
void emitEdgeWalls(const Work& w, Sink* sink) {
    const Layout& l = w.layout;
    const int lastCol = l.cols - 1;
    const int lastRow = l.ringRows - 1;
    for (int j = 0; j < l.cellRows; j++) {
        emitWall(w, pointAt(l, 0, j), pointAt(l, 0, j + 1), BASE,
                 topLevel(w.cellType[cellAt(l, 0, j)]), sink);
        emitWall(w, pointAt(l, lastCol, j + 1), pointAt(l, lastCol, j), BASE,
                 topLevel(w.cellType[cellAt(l, lastCol - 1, j)]), sink);
    }
    for (int c = 0; c < l.cellCols; c++) {
        emitWall(w, pointAt(l, c + 1, 0), pointAt(l, c, 0), BASE,
                 topLevel(w.cellType[cellAt(l, c, 0)]), sink);
        emitWall(w, pointAt(l, c, lastRow), pointAt(l, c + 1, lastRow), BASE,
                 topLevel(w.cellType[cellAt(l, c, lastRow - 1)]), sink);
    }
}

// The points round a patch's outside, counter-clockwise seen from above, from the north-west
// corner down the western edge. Returns how many.
int edgePoints(const Layout& l, int32_t* out) {
    int n = 0;
    for (int k = 0; k < l.ringRows - 1; k++)
        out[n++] = pointAt(l, 0, k);
    for (int c = 0; c < l.cols - 1; c++)
        out[n++] = pointAt(l, c, l.ringRows - 1);
    for (int k = l.ringRows - 1; k > 0; k--)
        out[n++] = pointAt(l, l.cols - 1, k);
    for (int c = l.cols - 1; c > 0; c--)
        out[n++] = pointAt(l, c, 0);
    return n;
}

// The base, a fan from its centre to every point round the outside, facing down.
void emitBase(const Work& w, const int32_t* edge, int edgeCount, int32_t centre, Sink* sink) {
    const int32_t* base = w.ids[BASE];
    for (int i = 0; i < edgeCount; i++)
        emit(sink, centre, base[edge[(i + 1) % edgeCount]], base[edge[i]]);
}

// Smooth normals: each vertex takes the sum of the faces round it, weighted by their areas.
void buildNormals(TerrainModel* model) {
    float* n = model->normals;
    memset(n, 0, 3 * sizeof(float) * static_cast<size_t>(model->vertexCount));
    for (int t = 0; t < model->triangleCount; t++) {
        const uint32_t* corner = model->triangles + 3 * static_cast<size_t>(t);
        const float* a = model->positions + 3 * static_cast<size_t>(corner[0]);
        const float* b = model->positions + 3 * static_cast<size_t>(corner[1]);
        const float* c = model->positions + 3 * static_cast<size_t>(corner[2]);
        const double u[3] = {static_cast<double>(b[0]) - a[0], static_cast<double>(b[1]) - a[1],
                             static_cast<double>(b[2]) - a[2]};
        const double v[3] = {static_cast<double>(c[0]) - a[0], static_cast<double>(c[1]) - a[1],
                             static_cast<double>(c[2]) - a[2]};
        const float face[3] = {static_cast<float>(u[1] * v[2] - u[2] * v[1]),
                               static_cast<float>(u[2] * v[0] - u[0] * v[2]),
                               static_cast<float>(u[0] * v[1] - u[1] * v[0])};
        for (int k = 0; k < 3; k++) {
            float* sum = n + 3 * static_cast<size_t>(corner[k]);
            sum[0] += face[0];
            sum[1] += face[1];
            sum[2] += face[2];
        }
    }
    for (int i = 0; i < model->vertexCount; i++) {
        float* v = n + 3 * static_cast<size_t>(i);
        const double length =
            std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                      static_cast<double>(v[2]) * v[2]);
        if (length > 0.0) {
            for (int k = 0; k < 3; k++)
                v[k] = static_cast<float>(v[k] / length);
        } else {
            v[0] = 0.0f;
            v[1] = 0.0f;
            v[2] = 1.0f;
        }
    }
}

void findBounds(TerrainModel* model) {
    for (int i = 0; i < model->vertexCount; i++) {
        const float* p = model->positions + 3 * static_cast<size_t>(i);
        for (int axis = 0; axis < 3; axis++) {
            if (i == 0 || p[axis] < model->lowest[axis]) model->lowest[axis] = p[axis];
            if (i == 0 || p[axis] > model->highest[axis]) model->highest[axis] = p[axis];
        }
    }
}

const char* const NO_MEMORY = "needs more memory than there is";

template <typename T>
bool allocate(T** out, size_t count) {
    *out = static_cast<T*>(malloc(sizeof(T) * std::max<size_t>(count, 1)));
    return *out != nullptr;
}

// Gives each point its vertices: a top where a top cell touches it, a floor where a floor cell
// does, a base round a solid patch's outside. Tops come first, so a surface is the first
// vertices. Returns the number of vertices.
int numberVertices(Work* w, ModelKind kind) {
    const Layout& l = w->layout;
    // The two pole numbers stay without vertices off a globe.
    const int points = l.ringPoints + 2;
    for (int32_t* ids : w->ids)
        std::fill(ids, ids + points, -1);
    for (int c = 0; c < l.cellCols; c++) {
        for (int j = 0; j < l.cellRows; j++) {
            const uint8_t type = w->cellType[cellAt(l, c, j)];
            if (type == NO_CELL) continue;
            int corners[4];
            cellCorners(l, c, j, corners);
            for (const int p : corners)
                w->ids[type == TERRAIN ? TOP : FLOOR_LEVEL][p] = 0;
        }
    }
    if (kind == ModelKind::solid && !l.globe) {
        for (int c = 0; c < l.cols; c++) {
            for (int k = 0; k < l.ringRows; k++) {
                if (c == 0 || c == l.cols - 1 || k == 0 || k == l.ringRows - 1)
                    w->ids[BASE][pointAt(l, c, k)] = 0;
            }
        }
    }
    int next = 0;
    for (const Level level : {TOP, FLOOR_LEVEL, BASE}) {
        for (int p = 0; p < points; p++) {
            if (w->ids[level][p] == 0) w->ids[level][p] = next++;
        }
    }
    return next;
}

}  // namespace

const char* buildTerrainModel(ModelKind kind, TerrainModel* model) {
    *model = TerrainModel{};
    Work w{};
    w.layout = layoutOf();
    const Layout& l = w.layout;
    const bool solid = kind == ModelKind::solid;
    const size_t points = static_cast<size_t>(l.ringPoints) + 2;
    const size_t cellCount = static_cast<size_t>(l.cellCols) * static_cast<size_t>(l.cellRows);
    bool ok = allocate(&w.points, 3 * points) && allocate(&w.valid, points) &&
              allocate(&w.colour, 3 * points) && allocate(&w.cellType, cellCount);
    for (int32_t*& ids : w.ids)
        ok = ok && allocate(&ids, points);
    if (solid) ok = ok && allocate(&w.stack, points) && allocate(&w.queued, points);
    if (!ok) {
        freeWork(&w);
        return NO_MEMORY;
    }
    const Frame frame = frameOf(l);
    placePoints(&w, frame);
    classifyCells(&w, kind);
    if (solid) {
        memset(w.queued, 0, points);
        removePinches(&w);
    }
    int vertices = numberVertices(&w, kind);
    const int topCount = [&] {
        int n = 0;
        for (size_t p = 0; p < points; p++)
            n += w.ids[TOP][p] >= 0 ? 1 : 0;
        return n;
    }();
    if (topCount == 0) {
        freeWork(&w);
        return "holds no cell with data on all its corners";
    }

    // The lowest top sets the floors and the base; the model's size sets how far below.
    double lowest = 0.0;
    bool first = true;
    float low[2] = {0.0f, 0.0f};
    float high[2] = {0.0f, 0.0f};
    for (size_t p = 0; p < points; p++) {
        const float* at = w.points + 3 * p;
        const bool used = w.ids[TOP][p] >= 0 || w.ids[FLOOR_LEVEL][p] >= 0;
        if (!used) continue;
        for (int axis = 0; axis < 2; axis++) {
            low[axis] = std::min(first ? at[axis] : low[axis], at[axis]);
            high[axis] = std::max(first ? at[axis] : high[axis], at[axis]);
        }
        first = false;
    }
    first = true;
    for (size_t p = 0; p < points; p++) {
        if (w.ids[TOP][p] < 0) continue;
        const float* at = w.points + 3 * p;
        const double level = l.globe ? std::sqrt(static_cast<double>(at[0]) * at[0] +
                                                 static_cast<double>(at[1]) * at[1] +
                                                 static_cast<double>(at[2]) * at[2])
                                     : at[2];
        lowest = first ? level : std::min(lowest, level);
        first = false;
    }
    const double depth =
        BASE_DEPTH_SHARE *
        (l.globe ? 2.0 * frame.radius : std::max(high[0] - low[0], high[1] - low[1]));
    const double floorLevel = lowest - depth / 2.0;
    const double baseLevel = lowest - depth;

    int32_t* edge = nullptr;
    int edgeCount = 0;
    int32_t centre = -1;
    const bool base = solid && !l.globe;
    if (base) {
        if (!allocate(&edge, 2 * static_cast<size_t>(l.cols + l.ringRows))) {
            freeWork(&w);
            return NO_MEMORY;
        }
        edgeCount = edgePoints(l, edge);
        centre = vertices++;
    }

    Sink sink{nullptr, 0};
    for (int pass = 0; pass < 2; pass++) {
        sink.count = 0;
        emitCells(w, TERRAIN, TOP, &sink);
        if (solid) {
            emitCells(w, FLOOR, FLOOR_LEVEL, &sink);
            emitInnerWalls(w, &sink);
        }
        if (base) {
            emitEdgeWalls(w, &sink);
            emitBase(w, edge, edgeCount, centre, &sink);
        }
        if (pass == 1) break;
        if (sink.count > INT32_MAX / 3 ||
            !allocate(&model->triangles, 3 * static_cast<size_t>(sink.count)) ||
            !allocate(&model->positions, 3 * static_cast<size_t>(vertices)) ||
            (!solid && (!allocate(&model->normals, 3 * static_cast<size_t>(vertices)) ||
                        !allocate(&model->colours, 3 * static_cast<size_t>(vertices))))) {
            free(edge);
            freeWork(&w);
            freeTerrainModel(model);
            return NO_MEMORY;
        }
        sink.out = model->triangles;
    }
    model->triangleCount = static_cast<int>(sink.count);
    model->vertexCount = vertices;

    for (size_t p = 0; p < points; p++) {
        const float* at = w.points + 3 * p;
        if (w.ids[TOP][p] >= 0) {
            memcpy(model->positions + 3 * static_cast<size_t>(w.ids[TOP][p]), at,
                   3 * sizeof(float));
            if (!solid) {
                memcpy(model->colours + 3 * static_cast<size_t>(w.ids[TOP][p]), w.colour + 3 * p,
                       3);
            }
        }
        for (const Level level : {FLOOR_LEVEL, BASE}) {
            if (w.ids[level][p] < 0) continue;
            float* out = model->positions + 3 * static_cast<size_t>(w.ids[level][p]);
            const double height = level == BASE ? baseLevel : floorLevel;
            if (l.globe) {
                const double r = std::sqrt(static_cast<double>(at[0]) * at[0] +
                                           static_cast<double>(at[1]) * at[1] +
                                           static_cast<double>(at[2]) * at[2]);
                for (int axis = 0; axis < 3; axis++)
                    out[axis] = static_cast<float>(at[axis] * (height / r));
            } else {
                out[0] = at[0];
                out[1] = at[1];
                out[2] = static_cast<float>(height);
            }
        }
    }
    if (base) {
        // Under the middle of the four corners, inside the outline whatever the shape.
        float* out = model->positions + 3 * static_cast<size_t>(centre);
        const int corners[4] = {pointAt(l, 0, 0), pointAt(l, l.cols - 1, 0),
                                pointAt(l, 0, l.ringRows - 1),
                                pointAt(l, l.cols - 1, l.ringRows - 1)};
        for (int axis = 0; axis < 2; axis++) {
            double sum = 0.0;
            for (const int p : corners)
                sum += w.points[3 * p + axis];
            out[axis] = static_cast<float>(sum / 4.0);
        }
        out[2] = static_cast<float>(baseLevel);
    }
    free(edge);
    freeWork(&w);
    if (!solid) buildNormals(model);
    findBounds(model);
    return nullptr;
}

void freeTerrainModel(TerrainModel* model) {
    free(model->positions);
    free(model->normals);
    free(model->colours);
    free(model->triangles);
    *model = TerrainModel{};
}

ModelMesh modelMesh(const TerrainModel& model) {
    return ModelMesh{model.positions,   model.normals,   model.colours,
                     model.vertexCount, model.triangles, model.triangleCount};
}

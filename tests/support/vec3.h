// Three-component vector sums for tests that check the scene's geometry by hand.
#pragma once

#include "data/grid.h"

struct Vec3 {
    double x, y, z;
};

inline Vec3 minus(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The drawn position of the grid point with this index.
inline Vec3 positionAt(int index) {
    const Position& p = positions[index];
    return {p.x, p.y, p.z};
}

// Surface normals from the vertex positions, on relief exaggerated by normalFactor.
#pragma once

// The progress spinner steps once every this many columns of a normal build.
constexpr int NORMAL_PROGRESS_COLUMNS = 100;

// Writes nx, ny, nz of every grid point from the current positions.
void buildNormals();

// out = unit(a x b).
void unitCross(const float a[3], const float b[3], float out[3]);

// Positions with normalFactor, normals from them, then positions with factor 1 again.
void applyNormalFactor();

// Models of the loaded grid for other programs: a closed solid to print and a coloured surface
// to show. Positions are metres east (x), north (y) and up (z) from the area's centre on the
// body's sphere, with the heights at the current exaggeration: a flat patch lies on its own map
// (east-west measured along the middle latitude), a partial sphere keeps its true shape, and a
// whole globe lies about the body's centre with its north pole up. Reads the grid store, the
// area, the radius and the exaggeration of `viewer`; writes only the model it is handed, whose
// arrays it allocates.
#pragma once

#include <cstdint>

#include "data/model_file.h"

enum class ModelKind {
    // Closed, every edge shared by exactly two triangles: the top over the cells whose corners
    // all hold data, walls down round its edge and round every hole of NoData to a floor, and
    // a flat base; a whole globe needs no edge walls and no base.
    solid,
    // The top alone, with smooth normals and the colours as drawn.
    surface,
};

// How far the base lies below the lowest point, as a share of the model's longer side (of
// the diameter on a whole globe); the floor of a hole of NoData keeps half of it.
constexpr double BASE_DEPTH_SHARE = 0.05;

struct TerrainModel {
    float* positions;  // 3 per vertex
    float* normals;    // surface only: 3 per vertex
    uint8_t* colours;  // surface only: red, green, blue per vertex
    uint32_t* triangles;
    int vertexCount;
    int triangleCount;
    float lowest[3];  // corners of the box round every vertex
    float highest[3];
};

// Builds the model of the kind asked for. Returns nullptr when it is built, or else why not as a
// phrase ("holds no cell with data on all its corners", "needs more memory than there is"),
// and the model then holds nothing.
const char* buildTerrainModel(ModelKind kind, TerrainModel* model);

// Frees the model's arrays and leaves it empty.
void freeTerrainModel(TerrainModel* model);

// The model as the file writers take it.
ModelMesh modelMesh(const TerrainModel& model);

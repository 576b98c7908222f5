// The model files the viewer writes of the loaded terrain, told apart by their extension, and
// the triangle mesh their writers take: x east, y north, z up, triangles counter-clockwise
// seen from outside. Each writer turns it into its format's own axes.
#pragma once

#include <cstdint>

enum class ModelFile {
    none,
    stl,  // ".stl": binary STL, a closed solid to print
    glb,  // ".glb": glTF 2.0 binary, a coloured surface to show
};

// The kind of model a path names by its extension, in any case.
ModelFile modelFormatOf(const char* path);

struct ModelMesh {
    const float* positions;  // 3 per vertex
    const float* normals;    // 3 per vertex, unit length; read by the glTF writer only
    const uint8_t* colours;  // red, green, blue per vertex as drawn; glTF only
    int vertexCount;
    const uint32_t* triangles;  // 3 vertex numbers each
    int triangleCount;
};

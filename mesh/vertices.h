// Vertex geometry: positions on the sphere or the flat patch from the stored heights.
#pragma once

// The progress spinner steps after every column whose index is a multiple of this.
constexpr int VERTEX_PROGRESS_COLUMNS = 40;

// Writes positions for every grid point, the relief multiplied by factor.
void buildVertexPositions(float factor);

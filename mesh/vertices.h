// Vertex geometry: positions on the sphere or the flat patch from the stored heights.
#pragma once

// Writes positions for every grid point, the relief multiplied by factor.
void buildVertexPositions(float factor);

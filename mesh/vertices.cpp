#include "mesh/vertices.h"

void buildVertexPositions(float) {}

#include "mesh/normals.h"

void buildNormals() {}
void unitCross(const float*, const float*, float*) {}
void applyNormalFactor() {}

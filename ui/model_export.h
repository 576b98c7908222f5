// The loaded terrain as files other programs read: a closed solid as binary STL to print and
// a coloured surface as glTF binary to show (mesh/model builds them, data/ writes them). The E
// key writes both into the screenshots folder; --export writes one without a window. Writes
// modelNumber; reads the grid, the area, the exaggeration and modelSizeMm.
#pragma once

#include "data/model_file.h"

// Model numbers run on past four digits, as the screenshots' do, up to this one.
constexpr int LAST_MODEL_NUMBER = 99999;

// Builds the model the format asks for and writes it at path through a new file renamed into
// place; an STL takes modelSizeMm. Says on the console what it wrote, or why it could not
// ("<ERROR> ..." on standard error). True when the file is written.
bool exportModel(const char* path, ModelFile format);

// The E key: writes UlvaroModelNNNN.stl and UlvaroModelNNNN.glb, one number for both (the
// first that is free for both past the last one written), into the screenshots folder, or
// beside the executable when that fails, and names them on the console.
void saveModels();

// The dataset description: the geographic area of the grid.
#pragma once

#include <cstddef>

// Parses description text like the scanf format "%s %d %d %d %d %d %d %d %d %f %f %f" into the
// area bounds of `viewer`, applying the rule of an area word beginning with "P". Returns the
// number of fields converted.
int parseDescription(const char* text, size_t length);

// Prints its line, reads descriptionPath and checks it; any problem is a fatal error.
void readDescription();

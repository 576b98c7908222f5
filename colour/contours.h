// Contour lines drawn into the colours, and the texture map that replaces the height colours.
// Both write only the red, green and blue of `colours`; the contours read the stored heights
// and contourInterval, the texture its file and the grid size.
#pragma once

// Blackens the higher point of every neighbouring pair whose height bands differ.
void markContours();

// Replaces the colours from the texture file at path; prints a message if it cannot be opened.
void loadTextureMap(const char* path);

// Contour lines drawn into the colours, and the texture map that replaces the height colours.
#pragma once

// Blackens the higher point of every neighbouring pair whose height bands differ.
void markContours();

// Replaces the colours from the texture file at path; prints a message if it cannot be opened.
void loadTextureMap(const char* path);

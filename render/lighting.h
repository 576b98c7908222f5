// The lighting switches of the drawing state: lighting, the specular material, the light's place.
#pragma once

// Lighting on or off, with the normal array that only lighting reads.
void enableLighting();
void disableLighting();

// The light straight in front of the viewer at (0, 0, 100), w 0.8 for the directional light
// and 0 otherwise, loaded under the model-view matrix in force.
void loadLightPosition();

// The specular material of both faces: SPECULAR_LEVEL in every component when on, none when off.
constexpr float SPECULAR_LEVEL = 0.7f;
void setSpecular(bool on);

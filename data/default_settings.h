// The settings a new user starts with: the demo's own file, and what the viewer writes into a
// user's configuration folder the first time it opens a terrain file there.
#pragma once

#include "data/settings.h"

// A user colour scale in the planet's own tones, dark basalt to bright dust and ice; a
// near-black blue sky; one screenshot every ten degrees of a turn.
constexpr float DEFAULT_COLOURS[SETTINGS_COLOURS][3] = {
    {0.10f, 0.05f, 0.05f}, {0.20f, 0.09f, 0.06f}, {0.32f, 0.14f, 0.08f}, {0.44f, 0.20f, 0.10f},
    {0.55f, 0.27f, 0.13f}, {0.65f, 0.34f, 0.17f}, {0.74f, 0.42f, 0.22f}, {0.82f, 0.50f, 0.28f},
    {0.88f, 0.59f, 0.36f}, {0.92f, 0.68f, 0.46f}, {0.95f, 0.77f, 0.58f}, {0.98f, 0.87f, 0.74f},
    {1.00f, 1.00f, 1.00f},
};
constexpr float DEFAULT_BACKGROUND[3] = {0.02f, 0.02f, 0.06f};
constexpr int DEFAULT_TURN_FRAMES = 36;

// The settings a new user starts with: the demo's own file, and what the viewer writes into a
// user's configuration folder the first time it opens a terrain file there.
#pragma once

// A user colour scale in the planet's own tones, dark basalt to bright dust and ice; a
// near-black blue sky; one screenshot every ten degrees of a turn.
constexpr const char* DEFAULT_SETTINGS_TEXT =
    "0.10 0.05 0.05\n"
    "0.20 0.09 0.06\n"
    "0.32 0.14 0.08\n"
    "0.44 0.20 0.10\n"
    "0.55 0.27 0.13\n"
    "0.65 0.34 0.17\n"
    "0.74 0.42 0.22\n"
    "0.82 0.50 0.28\n"
    "0.88 0.59 0.36\n"
    "0.92 0.68 0.46\n"
    "0.95 0.77 0.58\n"
    "0.98 0.87 0.74\n"
    "1.00 1.00 1.00\n"
    "0.02 0.02 0.06\n"
    "36\n";

// A 1404 x 1404 whole globe for the window tests of the cull table: deterministic relief with
// steep volcanoes, sharp crater rims, a fault scarp, a cliff-edged polar plateau and single-point
// spikes, so that faces lean every way and high ground stands up behind the horizon.
#pragma once

// Writes "cullglobe.i16", "cullglobe.ini", the launch file "Ulvaro.tmp" and the settings file
// "Ulvaro.ini" into folder (with its trailing "/"). False when a file cannot be written.
bool writeTestGlobe(const char* folder);

// The "?" overlay: every key and mouse action of the viewer, one entry per row of the key table
// that has help, in the table's order, in two columns over the middle of the HUD. The console's
// key list (K) is a separate, fixed text.
#pragma once

#include "ui/hud.h"

// Smaller than the HUD's texts, so that the longest entry (about 3140 font units) fits in
// half the window.
constexpr float HELP_TEXT_SCALE = 0.0003f;

// The entries of the key table that have help.
int helpEntryCount();

// The title, then the entries, first column top to bottom, then the second; white, at
// HELP_TEXT_SCALE.
void layoutHelp(HudTextList* texts);

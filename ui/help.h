// The "?" overlay: every key and mouse action of the viewer, one per entry, in two columns
// over the middle of the HUD. The console's key list (K) is a separate, fixed text.
#pragma once

#include "ui/hud.h"

constexpr int HELP_ENTRY_COUNT = 30;
constexpr int HELP_TEXT_CAP = HELP_ENTRY_COUNT + 1;
// Smaller than the HUD's texts, so that the longest entry (about 3140 font units) fits in
// half the window.
constexpr float HELP_TEXT_SCALE = 0.0003f;

extern const char* const HELP_ENTRIES[HELP_ENTRY_COUNT];

// The title and the entries, first column top to bottom, then the second.
struct HelpLayout {
    HudText texts[HELP_TEXT_CAP];  // white, at HELP_TEXT_SCALE
    int textCount;
};

void layoutHelp(HelpLayout* layout);

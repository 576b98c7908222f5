#include "ui/help.h"

#include <cstdio>

namespace {

constexpr float FIRST_COLUMN_X = -1.15f;
constexpr float SECOND_COLUMN_X = 0.05f;
constexpr float TITLE_Y = 0.62f;
constexpr float FIRST_ROW_Y = 0.5f;
constexpr float ROW_STEP = 0.075f;
constexpr int ROWS = (HELP_ENTRY_COUNT + 1) / 2;

}  // namespace

const char* const HELP_ENTRIES[HELP_ENTRY_COUNT] = {
    "Left drag - Rotate Object",
    "Right drag - Rotate Light Source",
    "Middle button - Add Distance Marker",
    "Up / Down, Wheel - Zoom In / Out",
    "Shift + Left drag / Arrows - Pan",
    "Right / Left - Incr. / Decr. Res. (Auto Off)",
    "A - Automatic Res. On/Off",
    "M - Change Mode (Solid/Mesh/Point)",
    "L - Lighting On/Off",
    "S - Specular Lighting On/Off",
    "[ / ] - Decrease / Increase Light Normals",
    "H - HUD Mode (All / Off / Markers, Bar, Aids)",
    "D - Directional Light On/Off",
    "C - Contour lines On/Off",
    "< / > - Decrease / Increase Contour Interval",
    "X - Take Screenshot",
    "K - Display List of Keys",
    "F - FullScreen mode On/Off",
    "0 - Texture Map",
    "1-9 - Change Colour Scale",
    "F1->F12 - Various Locations (Globe only)",
    "+ or = / - - Increase / Decrease Exaggeration",
    "R - Reset View",
    "P - Save Profile as CSV and PNG",
    "E - Save Model as STL and glTF",
    "Enter / Backspace - Look Closer / Back (File)",
    "PgDn / PgUp - Next / Previous File",
    "Pointer - Position and Height",
    "? - Help On/Off",
    "Esc / Q - Quit",
};

void layoutHelp(HelpLayout* layout) {
    layout->textCount = 0;
    HudText& title = layout->texts[layout->textCount++];
    title.x = FIRST_COLUMN_X;
    title.y = TITLE_Y;
    snprintf(title.text, sizeof title.text, "Keys (? to close)");
    for (int i = 0; i < HELP_ENTRY_COUNT; i++) {
        HudText& text = layout->texts[layout->textCount++];
        text.x = i < ROWS ? FIRST_COLUMN_X : SECOND_COLUMN_X;
        text.y = FIRST_ROW_Y - ROW_STEP * (i % ROWS);
        snprintf(text.text, sizeof text.text, "%s", HELP_ENTRIES[i]);
    }
}

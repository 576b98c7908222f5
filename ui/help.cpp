/*
 * Walks the key table twice: one pass counts the rows with help to fix the column length, the next
 * places them.
 */
#include "ui/help.h"

#include "ui/keys.h"

namespace {

constexpr float FIRST_COLUMN_X = -1.15f;
constexpr float SECOND_COLUMN_X = 0.05f;
constexpr float TITLE_Y = 0.62f;
constexpr float FIRST_ROW_Y = 0.5f;
constexpr float ROW_STEP = 0.075f;

}  // namespace

int helpEntryCount() {
    int count = 0;
    for (int i = 0; i < KEY_TABLE_SIZE; i++)
        if (KEY_TABLE[i].help != nullptr) count++;
    return count;
}

void layoutHelp(HudTextList* texts) {
    clearTexts(texts);
    addText(texts, FIRST_COLUMN_X, TITLE_Y, "Keys (? to close)");
    // Rounded up, so the first column takes the odd entry: 7 split into 4 and 3.
    const int rows = (helpEntryCount() + 1) / 2;
    int entry = 0;
    for (int i = 0; i < KEY_TABLE_SIZE; i++) {
        const char* help = KEY_TABLE[i].help;
        // Skipped rows leave no gap, because entry advances only with placed texts.
        if (help == nullptr) continue;
        const float x = entry < rows ? FIRST_COLUMN_X : SECOND_COLUMN_X;
        addText(texts, x, FIRST_ROW_Y - ROW_STEP * (entry % rows), "%s", help);
        entry++;
    }
}

// The key table against what shows it: the "?" overlay, the console's key list and the README's
// key table.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/console.h"
#include "ui/help.h"
#include "ui/keys.h"

namespace {

std::string consoleKeyList() {
    testing::internal::CaptureStdout();
    printKeyList();
    return testing::internal::GetCapturedStdout();
}

// The console's list says this of a key: after a dash, up to the line's end or the gap before
// the next column.
bool consoleSays(const std::string& console, const std::string& said) {
    const std::string text = "- " + said;
    for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1)) {
        const std::string after = console.substr(at + text.size(), 2);
        if (after[0] == '\n' || after == "  ") return true;
    }
    return false;
}

// "Up / Down - Zoom In / Out" -> "Zoom In / Out"; the keys' part may itself hold " - ".
std::string description(const std::string& entry) {
    const size_t dash = entry.rfind(" - ");
    return dash == std::string::npos ? "" : entry.substr(dash + 3);
}

// The first column of the README's "## Keys" table, each name of a cell ("Up, Down",
// "`+` or `=`, `-`") on its own.
std::set<std::string> readmeKeyNames() {
    std::ifstream in(std::string(ULVARO_SOURCE_DIR) + "/README.md");
    std::set<std::string> names;
    std::string line;
    bool inKeys = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inKeys = line == "## Keys";
        if (!inKeys || line.rfind("| ", 0) != 0) continue;
        std::string cell = line.substr(2, line.find(" |", 2) - 2);
        std::string clean;
        for (char c : cell)
            if (c != '`') clean += c;
        for (size_t at = 0; at != std::string::npos;) {
            size_t comma = clean.find(", ", at);
            size_t orWord = clean.find(" or ", at);
            size_t end = std::min(comma, orWord);
            names.insert(clean.substr(at, end == std::string::npos ? end : end - at));
            at = end == std::string::npos ? end : end + (end == comma ? 2 : 4);
        }
    }
    return names;
}

TEST(KeyTableTest, EveryCodeBelongsToOneRowThatCanBeReached) {
    ASSERT_GT(KEY_TABLE_SIZE, 0);
    EXPECT_NE(KEY_TABLE[0].help, nullptr) << "the first row has no entry to share";
    for (int i = 0; i < KEY_TABLE_SIZE; i++) {
        const KeyBinding& a = KEY_TABLE[i];
        SCOPED_TRACE(a.name);
        if (a.kind == KeyKind::mouse) {
            EXPECT_EQ(a.run, nullptr) << "a mouse action is not dispatched from the table";
            continue;
        }
        EXPECT_NE(a.run, nullptr);
        EXPECT_LE(a.first, a.last);
        // onKey looks up upper case: a lower-case letter's row would never run.
        if (a.kind == KeyKind::character) {
            for (int code = a.first; code <= a.last; code++)
                EXPECT_EQ(code, toupper(code)) << code;
        }
        for (int j = 0; j < i; j++) {
            const KeyBinding& b = KEY_TABLE[j];
            const bool overlap = b.kind == a.kind && a.first <= b.last && b.first <= a.last;
            EXPECT_FALSE(overlap) << "shadowed by " << b.name;
        }
    }
}

TEST(KeyTableTest, OverlayListsEveryEntryInTheTablesOrderInTwoColumns) {
    HudTextList layout;
    layoutHelp(&layout);
    EXPECT_EQ(layout.dropped, 0);
    ASSERT_EQ(layout.textCount, helpEntryCount() + 1);
    EXPECT_STREQ(layout.texts[0].text, "Keys (? to close)");
    std::set<std::string> seen;
    int entry = 1;
    for (int i = 0; i < KEY_TABLE_SIZE; i++) {
        if (KEY_TABLE[i].help == nullptr) continue;
        EXPECT_STREQ(layout.texts[entry].text, KEY_TABLE[i].help);
        EXPECT_TRUE(seen.insert(KEY_TABLE[i].help).second) << "listed twice: " << KEY_TABLE[i].help;
        entry++;
    }
    // The first half in the left column, the rest beside them; inside the window, none on
    // another's spot.
    const int rows = (helpEntryCount() + 1) / 2;
    for (int i = 1; i < layout.textCount; i++) {
        const HudText& a = layout.texts[i];
        EXPECT_EQ(a.x, layout.texts[i <= rows ? 1 : rows + 1].x) << i;
        EXPECT_LT(layout.texts[1].x, layout.texts[rows + 1].x);
        EXPECT_GT(a.y, -1.2f);
        EXPECT_LT(a.y, 1.2f);
        EXPECT_GT(a.x, -1.225f);
        for (int j = 0; j < i; j++)
            EXPECT_FALSE(a.x == layout.texts[j].x && a.y == layout.texts[j].y) << i << " " << j;
    }
}

// The console's list is the system's own fixed text: the overlay says of each key it lists what
// the console says of it.
TEST(KeyTableTest, OverlayDescribesTheConsolesKeysInTheConsolesWords) {
    const std::string console = consoleKeyList();
    const std::set<std::string> listed = {"Left drag", "Right drag", "Middle click",
                                          "A",         "M",          "L",
                                          "S",         "H",          "D",
                                          "C",         "X",          "K",
                                          "F",         "0",          "1 to 9",
                                          "F1 to F12", "Esc"};
    int checked = 0;
    for (int i = 0; i < KEY_TABLE_SIZE; i++) {
        const KeyBinding& binding = KEY_TABLE[i];
        if (binding.help == nullptr || listed.count(binding.name) == 0) continue;
        SCOPED_TRACE(binding.help);
        const std::string said = description(binding.help);
        ASSERT_FALSE(said.empty());
        EXPECT_TRUE(consoleSays(console, said)) << console;
        checked++;
    }
    EXPECT_EQ(checked, static_cast<int>(listed.size())) << "a listed key lost its entry";
}

TEST(KeyTableTest, ReadmeKeyTableNamesEveryEntry) {
    const std::set<std::string> names = readmeKeyNames();
    ASSERT_FALSE(names.empty()) << "no key table in " << ULVARO_SOURCE_DIR << "/README.md";
    for (int i = 0; i < KEY_TABLE_SIZE; i++)
        EXPECT_EQ(names.count(KEY_TABLE[i].name), 1u) << KEY_TABLE[i].name;
}

}  // namespace

/*
 * Checks that the shot list the viewer writes is one that parseShotList accepts, and that other
 * texts are refused. The first test goes through createShotList, formatShotName and
 * appendShotList, then parses the bytes found on disk. The second hands texts straight to the
 * parser.
 */
#include "data/shot_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns the parser's result into one vector to compare: {-1} for a refused list, which stays
// distinct from the empty vector of a valid list without shots. cap is both the room allocated and
// the limit given to the parser.
std::vector<int> parsed(const std::string& text, int cap = 8) {
    std::vector<int> numbers(static_cast<size_t>(cap));
    const int count = parseShotList(text.data(), text.size(), numbers.data(), cap);
    if (count < 0) return {-1};
    numbers.resize(static_cast<size_t>(count));
    return numbers;
}

TEST(ShotListTest, WrittenListReadsBackShotByShot) {
    std::string dir = testing::TempDir() + "ulvaro-shots-XXXXXX";
    // mkdtemp fills in the X's in place and needs them at the end of the name, so the slash is
    // added afterwards.
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    dir += "/";
    FILE* list = createShotList(dir.c_str());
    ASSERT_NE(list, nullptr);
    // The fifth digit comes in at 10000.
    const std::vector<int> shots = {1, 2, 9999, 10000};
    for (int number : shots) {
        char name[SHOT_NAME_CAP];
        formatShotName(name, number);
        appendShotList(list, name);
    }
    // Closing flushes the buffered lines, which must be on disk before the file is read back.
    fclose(list);

    std::ifstream in(dir + SHOT_LIST_NAME, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Ulvaro0001.bmp\nUlvaro0002.bmp\nUlvaro9999.bmp\nUlvaro10000.bmp\n");
    EXPECT_EQ(parsed(text.str()), shots);
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// Only the names the viewer writes, each on a line of its own, are a list.
TEST(ShotListTest, MalformedListsAreRefused) {
    // A number is padded to four digits and no further, so each shot has one spelling: 0001 is
    // valid, 001 and 00001 are not. One bad line refuses the whole list, even when the line before
    // it is good.
    const struct {
        const char* what;
        std::string text;
        std::vector<int> numbers;  // {-1}: refused
    } cases[] = {
        {"empty", "", {}},
        {"two shots", "Ulvaro0007.bmp\nUlvaro0008.bmp\n", {7, 8}},
        {"cut before its line feed", "Ulvaro0001.bmp\nUlvaro0002.bmp", {-1}},
        {"an empty line", "Ulvaro0001.bmp\n\n", {-1}},
        {"a CR LF line end", "Ulvaro0001.bmp\r\n", {-1}},
        {"three digits", "Ulvaro001.bmp\n", {-1}},
        {"a leading zero too many", "Ulvaro00001.bmp\n", {-1}},
        {"a sign", "Ulvaro-001.bmp\n", {-1}},
        {"no number", "Ulvaro.bmp\n", {-1}},
        {"beyond an int", "Ulvaro2147483648.bmp\n", {-1}},
        {"another extension", "Ulvaro0001.png\n", {-1}},
        {"another name", "Other0001.bmp\n", {-1}},
        {"with a folder", "screenshots/Ulvaro0001.bmp\n", {-1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.text), c.numbers) << c.what;
    EXPECT_EQ(parsed("Ulvaro0001.bmp\nUlvaro0002.bmp\nUlvaro0003.bmp\n", 2), std::vector<int>{-1})
        << "more lines than room";
}

}  // namespace

/*
 * Feeds settings texts to the parser and checks what it leaves in colourScales[8] and in the
 * global viewer. A text holds 13 colours of three numbers, the background colour, the turn length
 * and, if wanted, a word about frames, in that order. Because the results land in global state, a
 * test that parses more than once calls SetUp again before the next text. The last tests cover a
 * settings file that cannot be opened and the round trip through formatSettings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/settings.h"

namespace {

class SettingsTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        // Fills the scale with grey, so that black found after a parse was put there by the parser
        // and is not left from the reset.
        for (auto& c : colourScales[8].colour)
            c[0] = c[1] = c[2] = 0.5f;
    }
    // Reads the text through a memory stream, so no file is needed. The stream is opened for
    // reading only, so the const_cast never leads to a write. The empty text in one test relies on
    // fmemopen accepting a size of zero.
    void parse(const std::string& text) {
        FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        ASSERT_NE(f, nullptr);
        parseSettings(f, colourScales[8].colour);
        fclose(f);
    }
    static std::string colourLines(int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += std::to_string(i / 12.0) + " 0.25 1\n";
        return s;
    }
};

TEST_F(SettingsTest, ReadsScaleBackgroundAndTurnLength) {
    parse(colourLines(13) + "0 0 0.2\n36\n");
    EXPECT_FLOAT_EQ(colourScales[8].colour[0][0], 0.0f);
    EXPECT_FLOAT_EQ(colourScales[8].colour[12][0], 1.0f);
    EXPECT_FLOAT_EQ(colourScales[8].colour[6][1], 0.25f);
    EXPECT_FLOAT_EQ(viewer.backgroundColour[2], 0.2f);
    EXPECT_EQ(viewer.turnFrames, 36);
}

TEST_F(SettingsTest, LineBreaksAreOnlyAConvention) {
    std::string oneLine;
    for (int i = 0; i < 13; i++)
        oneLine += "0.5 0.5 0.5 ";
    // 39 numbers for the scale, 3 for the background and the turn length, all on one line.
    parse(oneLine + "0.1 0.2 0.3 12");
    EXPECT_FLOAT_EQ(colourScales[8].colour[12][2], 0.5f);
    EXPECT_FLOAT_EQ(viewer.backgroundColour[0], 0.1f);
    EXPECT_EQ(viewer.turnFrames, 12);
}

// A colour that does not convert whole is black, never a value left from another line.
TEST_F(SettingsTest, MissingOrMalformedPartsFallBackToBlackAndZero) {
    // The text ends after five colours, so entries 5 to 12, the background and the turn length
    // have nothing to read.
    parse(colourLines(5));
    EXPECT_FLOAT_EQ(colourScales[8].colour[4][1], 0.25f);
    for (int i = 5; i < 13; i++) {
        EXPECT_EQ(colourScales[8].colour[i][0], 0.0f) << i;
        EXPECT_EQ(colourScales[8].colour[i][1], 0.0f) << i;
        EXPECT_EQ(colourScales[8].colour[i][2], 0.0f) << i;
    }
    EXPECT_EQ(viewer.backgroundColour[0], 0.0f);
    EXPECT_EQ(viewer.turnFrames, 0);

    // Back to grey, or the black left by the parse before would satisfy the checks below.
    SetUp();
    // The second colour stops at its green, and the 0.5 already read for red must not stay.
    parse("1 1 1\n0.5 oops 0.5\n1 1 1\n");
    EXPECT_FLOAT_EQ(colourScales[8].colour[0][0], 1.0f);
    EXPECT_EQ(colourScales[8].colour[1][0], 0.0f) << "a half-read colour is black";
    EXPECT_EQ(colourScales[8].colour[1][2], 0.0f);

    SetUp();
    // Two numbers where the background needs three; the turn length after them counts as missing
    // too.
    parse(colourLines(13) + "0.3 0.3\n");
    EXPECT_EQ(viewer.backgroundColour[0], 0.0f) << "a half-read background is black";
    EXPECT_EQ(viewer.turnFrames, 0);

    SetUp();
    parse("");
    EXPECT_EQ(colourScales[8].colour[0][0], 0.0f);
}

// The turn length never wraps: anything outside 0 to 3600, however many digits it has, costs
// one key press with the number as written and leaves single shots.
TEST_F(SettingsTest, TurnLengthOutsideItsRangeWarnsAndGivesSingleShots) {
    snprintf(viewer.settingsPath, PATH_CAP, "/d/Ulvaro.ini");
    // A warning waits for a key. With stdin on /dev/null the wait meets the end of input at once
    // instead of holding up the test, and without that redirection the run stops here.
    if (freopen("/dev/null", "r", stdin) == nullptr) abort();
    // The value decides, not the count of digits: 12 behind a long row of zeros is accepted.
    // 2147483648 is one more than a 32-bit int holds, so a wrapped result would come out negative.
    // A very long number is shown cut short with three dots.
    const struct {
        const char* text;
        int frames;
        const char* shown;  // nullptr: no warning
    } cases[] = {
        {"36", 36, nullptr},
        {"0", 0, nullptr},
        {"3600", 3600, nullptr},
        {"+12", 12, nullptr},
        {"000000000000000000000000000000000000012", 12, nullptr},
        {"3601", 0, "3601"},
        {"-1", 0, "-1"},
        {"2147483648", 0, "2147483648"},
        {"99999999999", 0, "99999999999"},
        {"-99999999999999999999999999999999999999", 0, "-999999999999999999999999999..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        // Set after SetUp, which resets the program state, because the warning quotes this path.
        snprintf(viewer.settingsPath, PATH_CAP, "/d/Ulvaro.ini");
        ::testing::internal::CaptureStderr();
        parse(colourLines(13) + "0 0 0.2\n" + c.text + "\n");
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(viewer.turnFrames, c.frames);
        // A refused turn length leaves the background read before it as it was.
        EXPECT_FLOAT_EQ(viewer.backgroundColour[2], 0.2f);
        if (c.shown == nullptr) {
            EXPECT_EQ(warning, "");
        } else {
            EXPECT_EQ(warning, std::string("\n<ERROR> /d/Ulvaro.ini turn length ") + c.shown +
                                   " is outside 0 to 3600, single shots instead - Press any "
                                   "key to continue");
        }
    }
}

// The word after the turn length says how frames follow each other; anything else there is
// reported once, and a word where reading stopped before the turn length is no such word.
TEST_F(SettingsTest, FramesWordAfterTheTurnLength) {
    if (freopen("/dev/null", "r", stdin) == nullptr) abort();
    // The word must match whole and in lower case. A turn length out of range, such as 4000, was
    // still read as a number, so the word after it counts. In the last case quiet stands where the
    // turn length belongs, so reading stops there and no word is looked for.
    const struct {
        std::string tail;
        int word;
        bool warned;
    } cases[] = {
        {"36\n", FRAMES_UNSAID, false},
        {"36\nquiet\n", FRAMES_QUIET, false},
        {"36 continuous", FRAMES_CONTINUOUS, false},
        {"4000\nquiet\n", FRAMES_QUIET, false},
        {"36\nQuiet\n", FRAMES_UNSAID, true},
        {"36\nquietly\n", FRAMES_UNSAID, true},
        {"quiet\n", FRAMES_UNSAID, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        SetUp();
        // Starts from a value that the unsaid cases do not expect, so they pass only if the parser
        // sets the word itself.
        viewer.framesWord = FRAMES_CONTINUOUS;
        snprintf(viewer.settingsPath, PATH_CAP, "/d/Ulvaro.ini");
        ::testing::internal::CaptureStderr();
        parse(colourLines(13) + "0 0 0.2\n" + c.tail);
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(viewer.framesWord, c.word);
        // Looks for the frames message alone, since 4000 also brings the warning about the turn
        // length.
        const bool framesWarning =
            warning.find(
                " is neither quiet nor continuous, the default instead - Press any key "
                "to continue") != std::string::npos;
        EXPECT_EQ(framesWarning, c.warned) << warning;
    }
    SetUp();
    snprintf(viewer.settingsPath, PATH_CAP, "/d/Ulvaro.ini");
    ::testing::internal::CaptureStderr();
    // The full message, checked once, with the refused word quoted in it.
    parse(colourLines(13) + "0 0 0.2\n36\nslowly\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\n<ERROR> /d/Ulvaro.ini frames slowly is neither quiet nor continuous, the default "
              "instead - Press any key to continue");
}

TEST_F(SettingsTest, MissingFileWaitsAndGoesOn) {
    snprintf(viewer.settingsPath, PATH_CAP, "/nonexistent-folder/Ulvaro.ini");
    // Not zero beforehand, so the check below shows that readSettings resets the count.
    viewer.progressCount = 5;
    if (freopen("/dev/null", "r", stdin) == nullptr) abort();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    readSettings(colourScales[8].colour);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\n<ERROR> Cannot open file - Press any key to continue");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\nLoading /nonexistent-folder/Ulvaro.ini \n");
    EXPECT_EQ(viewer.progressCount, 0);
    EXPECT_EQ(viewer.turnFrames, 0);
}

// What the writer writes, the reader reads back; a text that does not fit is refused whole.
TEST_F(SettingsTest, WrittenSettingsReadBack) {
    // Red rises and blue falls from entry to entry, so entries or channels that change places show
    // up.
    float written[SETTINGS_COLOURS][3];
    for (int i = 0; i < SETTINGS_COLOURS; i++) {
        written[i][0] = i / 12.0f;
        written[i][1] = 0.25f;
        written[i][2] = 1.0f - i / 13.0f;
    }
    const float sky[3] = {0.02f, 0.5f, 1.0f};
    char text[1024];
    ASSERT_TRUE(formatSettings(text, sizeof text, written, sky, 72));
    parse(text);
    // The numbers pass through decimal text, which may round them, hence the small tolerance.
    for (int i = 0; i < SETTINGS_COLOURS; i++) {
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(colourScales[8].colour[i][k], written[i][k], 1e-6f) << i << " " << k;
    }
    for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ(viewer.backgroundColour[k], sky[k]);
    EXPECT_EQ(viewer.turnFrames, 72);
    // 39 colour numbers of at least one digit, each with a separator, already take 78 characters,
    // more than the 64 here.
    char small[64];
    EXPECT_FALSE(formatSettings(small, sizeof small, written, sky, 72));
}

}  // namespace

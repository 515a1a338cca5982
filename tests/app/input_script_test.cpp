/*
 * Parses input scripts from text and from files, and checks either the steps that come out or the
 * message of the InputScriptError. A step belongs to a match, fires at a time or on the results,
 * and carries a button or a stick position. Formatting goes the other way, and its text must parse
 * back to equal values. File loading adds its own refusals, for a path that can't be read and for
 * a size over the cap.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/input_script.h"
#include "support/temp_dir.h"

using namespace throng;
using throng::test_support::TempDir;

namespace {

TEST(InputScript, ReadsEveryInstruction) {
    const InputScript s = parseInputScript("\xEF\xBB\xBF# a scenario\n"
                                           "at 0.5 press start   # release\r\n"
                                           "\n"
                                           "at 1 stick 1 0\n"
                                           "at 2.25 press upgrade_crowd\n"
                                           "on results press collect\n"
                                           "match 2\n"
                                           "at 0 stick -0.5 1\n",
                                           "s.txt");
    ASSERT_EQ(s.steps.size(), 5u);
    EXPECT_EQ(s.steps[0].button, "start");
    EXPECT_EQ(s.steps[0].at, 0.5);
    EXPECT_EQ(s.steps[0].line, 2);
    EXPECT_EQ(s.steps[1].kind, InputStep::Kind::Stick);
    EXPECT_EQ(s.steps[1].horizontal, 1.0f);
    EXPECT_TRUE(s.steps[3].onResults);
    EXPECT_EQ(s.steps[3].button, "collect");
    // The step at 0 is accepted after one at 2.25 because times start again with each match;
    // within one match they may not go backwards.
    EXPECT_EQ(s.steps[4].match, 2);
    EXPECT_EQ(s.steps[4].horizontal, -0.5f);
    EXPECT_EQ(s.forMatch(1).size(), 4u);
    EXPECT_EQ(s.forMatch(2).size(), 1u);
}

TEST(InputScript, NamesFileLineAndWhatWasExpected) {
    // The message is searched for inside the error text, so an entry may give just the part that
    // matters.
    struct Case {
        const char* text;
        const char* message;
    };
    // Two numbers here are easy to let through: nan compares false with both limits, so a test for
    // "below -1 or above 1" would miss it, and 1e400 is beyond the range of a double. The last
    // entry expects unprintable bytes to be shown as escapes.
    const Case cases[] = {
        {"jump 1", "f.txt:1: unknown instruction 'jump'"},
        {"at 1 press fire", "f.txt:1: unknown button 'fire' (expected one of start, collect"},
        {"at 1 stick 2 0", "f.txt:1: the stick's horizontal value must be a number from -1 to 1, got '2'"},
        {"at 1 stick 0 nan", "vertical value must be a number"},
        {"at -1 press start", "the time must be a number from 0 to"},
        {"at 1e400 press start", "the time must be a number"},
        {"at 2 press start\nat 1 press collect", "f.txt:2: times go backwards"},
        {"match 2\nmatch 1", "f.txt:2: match 1 comes after match 2"},
        {"match 0", "the match number must be a number from 1"},
        {"match 1.5", "whole number"},
        {"at 1 stick 1", "expected 'at SECONDS stick H V'"},
        {"on results collect", "expected 'on results press BUTTON'"},
        {"at 1 wave", "unknown action 'wave'"},
        {"at 1 press \x01\xff", "unknown button '\\x01\\xff'"},
    };
    for (const auto& c : cases) {
        try {
            parseInputScript(c.text, "f.txt");
            // Reached only if nothing was thrown. ADD_FAILURE lets the remaining cases run, where
            // FAIL would leave the test.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(InputScript, LongTokensAreCutInMessages) {
    try {
        parseInputScript("at 1 press " + std::string(100000, 'x'), "f.txt");
        FAIL();
    } catch (const InputScriptError& e) {
        // The token alone has 100000 characters, so a message this short can't contain all of it.
        EXPECT_LT(std::string(e.what()).size(), 200u);
    }
}

TEST(InputScript, FormattedScriptReadsBackTheSame) {
    InputScript s;
    // Frame times as they accumulate in a run, which have no short decimal form.
    double t = 0.0;
    // Adding 1/60 97 times gives about 1.6167 with rounding error in the last digits. The times
    // are compared exactly below, so the formatter has to write enough digits to restore the same
    // double.
    for (int i = 0; i < 97; ++i) t += 1.0 / 60.0;
    // The last value is the source line. It stays 0 and isn't compared, since parsing sets it from
    // the formatted text.
    s.steps.push_back({1, InputStep::Kind::Press, false, t, "start", 0, 0, 0});
    s.steps.push_back({1, InputStep::Kind::Stick, false, t * 2, "", 0.3f, -0.7f, 0});
    s.steps.push_back({1, InputStep::Kind::Press, true, 0, "collect", 0, 0, 0});
    // Match 2 has no steps, so the number 3 must survive the gap.
    s.steps.push_back({3, InputStep::Kind::Press, false, 0.5, "restart", 0, 0, 0});
    const InputScript back = parseInputScript(formatInputScript(s), "r.txt");
    ASSERT_EQ(back.steps.size(), s.steps.size());
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
        EXPECT_EQ(back.steps[i].match, s.steps[i].match);
        EXPECT_EQ(back.steps[i].at, s.steps[i].at);
        EXPECT_EQ(back.steps[i].onResults, s.steps[i].onResults);
        EXPECT_EQ(back.steps[i].button, s.steps[i].button);
        EXPECT_EQ(back.steps[i].horizontal, s.steps[i].horizontal);
        EXPECT_EQ(back.steps[i].vertical, s.steps[i].vertical);
    }
}

TEST(InputScript, MissingFileOrFolderIsReported) {
    TempDir dir;
    EXPECT_THROW(loadInputScript(dir.path() / "none.txt"), InputScriptError);
    // On Linux a folder can be opened for reading and fail only at the read, so it is tried apart
    // from the missing file.
    EXPECT_THROW(loadInputScript(dir.path()), InputScriptError);
    std::ofstream(dir.path() / "ok.txt") << "at 0 press start\n";
    EXPECT_EQ(loadInputScript(dir.path() / "ok.txt").steps.size(), 1u);
}

// A huge script is refused before a byte of it is read (a sparse file: no disk, no time).
TEST(InputScript, AFileOverTheCapIsRefusedUnread) {
    TempDir dir;
    const auto huge = dir / "huge.txt";
    std::ofstream(huge) << "at 1 press start\n";
    // One byte over the cap is the smallest size that must be refused.
    std::filesystem::resize_file(huge, kInputScriptBytes + 1);
    try {
        loadInputScript(huge);
        ADD_FAILURE() << "a script over the cap was read";
    } catch (const InputScriptError& e) {
        // The whole message is compared because a parse error would have the same exception type.
        EXPECT_EQ(std::string(e.what()),
                  huge.string() + ": larger than 16 MiB, too large for an input script");
    }
    std::filesystem::resize_file(huge, kInputScriptBytes); // the cap itself is allowed
    EXPECT_THROW(loadInputScript(huge), InputScriptError); // ... and read: NUL bytes are no instruction
}

} // namespace

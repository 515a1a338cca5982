/*
 * Turns input script text into a list of steps and turns such a list back into text. Loading
 * checks the file's type and size before reading it, then passes the whole text to a parser that
 * works line by line: cut the comment, split into words, check the words, append a step. The
 * parser carries the current match and the last time from line to line, which is how it keeps
 * steps in order. The first bad line ends the parse with an InputScriptError, so a caller gets a
 * whole script or none.
 */
#include "app/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace throng {

namespace {

constexpr double kLatestTime = 1e6; // game seconds; far beyond any match
constexpr int kMostMatches = 1000000;

// A token as a message may quote it: short, unprintable bytes escaped.
std::string excerpt(std::string_view s) {
    // Counts input bytes, not output: an escaped byte takes four characters, so 32 of them with
    // the dots make 131.
    constexpr std::size_t kMax = 32;
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < kMax; ++i) {
        // Plain char may be signed, and a negative value would index outside the hex digits. Byte
        // 0xC3 gives 12 and 3, written \xc3.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (s.size() > kMax) out += "...";
    return out;
}

// The views point into `line`, so its text must outlive them.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the end of a line leave i at begin, and no empty word is added.
        if (i > begin) out.push_back(line.substr(begin, i - begin));
    }
    return out;
}

// Good for one parse: the script is moved out at the end, and the line, match and time counters
// are not reset.
class Parser {
public:
    Parser(const std::string& fileName) : file_(fileName) {}

    InputScript parse(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        std::size_t pos = 0;
        while (pos <= text.size()) {
            // Without a further newline, find gives npos, the largest size, and min turns that
            // into the end of the text.
            const std::size_t end = std::min(text.find('\n', pos), text.size());
            ++line_;
            std::string_view l = text.substr(pos, end - pos);
            if (const std::size_t hash = l.find('#'); hash != std::string_view::npos) l = l.substr(0, hash);
            // Words split only at spaces and tabs, so a CRLF file would otherwise yield the button
            // "start\r".
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            const auto words = tokens(l);
            if (!words.empty()) instruction(words);
            if (end == text.size()) break;
            pos = end + 1;
        }
        return std::move(script_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw InputScriptError(file_ + ":" + std::to_string(line_) + ": " + what);
    }

    void expectCount(const std::vector<std::string_view>& w, std::size_t n, const char* form) const {
        if (w.size() != n) fail(std::string("expected '") + form + "'");
    }

    double number(std::string_view token, double lo, double hi, const char* what) const {
        double v = 0.0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        // from_chars stops at the first character it can't use, so the end check is what refuses
        // "1.5x". It also reads "nan", which passes both range comparisons, hence isfinite.
        if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(v) || v < lo ||
            v > hi) {
            std::ostringstream msg;
            msg << what << " must be a number from " << lo << " to " << hi << ", got '" << excerpt(token)
                << "'";
            fail(msg.str());
        }
        return v;
    }

    std::string button(std::string_view token) const {
        const auto& known = inputButtons();
        if (std::find(known.begin(), known.end(), token) == known.end()) {
            std::string list;
            for (const auto& b : known) list += (list.empty() ? "" : ", ") + b;
            fail("unknown button '" + excerpt(token) + "' (expected one of " + list + ")");
        }
        return std::string(token);
    }

    void instruction(const std::vector<std::string_view>& w) {
        InputStep step;
        step.line = line_;
        if (w[0] == "match") {
            expectCount(w, 2, "match N");
            // The range check comes before the cast, so the value fits an int. "2.5" gets through
            // here as 2; comparing the text below refuses it, and "02" as well.
            const int m = static_cast<int>(number(w[1], 1, kMostMatches, "the match number"));
            if (std::to_string(m) != w[1])
                fail("the match number must be a whole number, got '" + excerpt(w[1]) + "'");
            if (m < match_)
                fail("match " + std::to_string(m) + " comes after match " + std::to_string(match_));
            // Times count from each match's own load. Repeating the current match's line keeps the
            // last time, so it can't be used to step back.
            if (m != match_) lastTime_ = 0.0;
            match_ = m;
            return;
        }
        step.match = match_;
        if (w[0] == "on") {
            if (w.size() != 4 || w[1] != "results" || w[2] != "press")
                fail("expected 'on results press BUTTON'");
            // Leaves `at` at 0 and the last time alone, so such a line may stand anywhere among a
            // match's timed ones.
            step.onResults = true;
            step.button = button(w[3]);
        } else if (w[0] == "at") {
            if (w.size() < 3) fail("expected 'at SECONDS press BUTTON' or 'at SECONDS stick H V'");
            step.at = number(w[1], 0.0, kLatestTime, "the time");
            // Equal times pass, so a press and a stick move can share a moment.
            if (step.at < lastTime_)
                fail("times go backwards: " + std::string(excerpt(w[1])) + " s comes after a later time");
            lastTime_ = step.at;
            if (w[2] == "press") {
                expectCount(w, 4, "at SECONDS press BUTTON");
                step.button = button(w[3]);
            } else if (w[2] == "stick") {
                expectCount(w, 5, "at SECONDS stick H V");
                step.kind = InputStep::Kind::Stick;
                step.horizontal = static_cast<float>(number(w[3], -1.0, 1.0, "the stick's horizontal value"));
                step.vertical = static_cast<float>(number(w[4], -1.0, 1.0, "the stick's vertical value"));
            } else {
                fail("unknown action '" + excerpt(w[2]) + "' (expected press or stick)");
            }
        } else {
            fail("unknown instruction '" + excerpt(w[0]) + "' (expected match, at or on)");
        }
        script_.steps.push_back(std::move(step));
    }

    std::string file_;
    InputScript script_;
    int line_ = 0;
    int match_ = 1;
    double lastTime_ = 0.0;
};

// Shortest text that reads back as the same value.
template <class T>
std::string shortest(T v) {
    // The type matters: a float 0.1 is written "0.1", while widened to double first it would need
    // many more digits.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

} // namespace

const std::vector<std::string>& inputButtons() {
    static const std::vector<std::string> buttons{"start", "collect", "upgrade_crowd", "upgrade_house",
                                                  "restart"};
    return buttons;
}

std::vector<InputStep> InputScript::forMatch(int match) const {
    std::vector<InputStep> out;
    for (const auto& s : steps)
        if (s.match == match) out.push_back(s);
    return out;
}

InputScript parseInputScript(std::string_view text, const std::string& fileName) {
    return Parser(fileName).parse(text);
}

InputScript loadInputScript(const std::filesystem::path& file) {
    std::error_code ec;
    // With `ec` a failed lookup returns false instead of throwing filesystem_error, which
    // playLevel doesn't catch.
    if (!std::filesystem::is_regular_file(file, ec))
        throw InputScriptError(file.string() + ": not a readable input file");
    // Refused unread: a huge file would take minutes and gigabytes before its first error.
    const auto bytes = std::filesystem::file_size(file, ec);
    if (ec) throw InputScriptError(file.string() + ": can't be opened (" + ec.message() + ")");
    if (bytes > kInputScriptBytes)
        throw InputScriptError(file.string() + ": larger than " + std::to_string(kInputScriptBytes >> 20) +
                               " MiB, too large for an input script");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw InputScriptError(file.string() + ": can't be opened");
    std::ostringstream text;
    text << in.rdbuf();
    return parseInputScript(text.str(), file.string());
}

std::string formatInputScript(const InputScript& script) {
    std::string out;
    // Matches the parser's starting value, so steps of match 1 need no "match" line.
    int match = 1;
    for (const auto& s : script.steps) {
        if (s.match != match) {
            match = s.match;
            out += "match " + std::to_string(match) + "\n";
        }
        // Tested before the kind: a results step is also a Press and would otherwise be written as
        // "at 0 press".
        if (s.onResults) {
            out += "on results press " + s.button + "\n";
        } else if (s.kind == InputStep::Kind::Press) {
            out += "at " + shortest(s.at) + " press " + s.button + "\n";
        } else {
            out += "at " + shortest(s.at) + " stick " + shortest(s.horizontal) + " " + shortest(s.vertical) +
                   "\n";
        }
    }
    return out;
}

} // namespace throng

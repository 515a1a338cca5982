#pragma once
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace throng {

// A match's input as text: what --record writes and --input plays. One instruction a line:
//
//     match 2                  the lines below apply to the 2nd match of a run (default 1)
//     at 0.5 press start       game seconds since this match's level was loaded
//     at 1 stick 1 0           stick horizontal and vertical, each in [-1, 1], held until changed
//     on results press collect on the first frame the results table is shown
//
// '#' starts a comment; blank lines are ignored.
struct InputStep {
    enum class Kind { Press, Stick };
    int match = 1;
    Kind kind = Kind::Press;
    bool onResults = false; // press on the first frame of the results table instead of at a time
    double at = 0.0;        // game seconds; unused when onResults
    std::string button;     // Press: one of inputButtons()
    float horizontal = 0.0f, vertical = 0.0f; // Stick
    int line = 0;                             // where it came from, for messages
};

struct InputScript {
    std::vector<InputStep> steps; // in file order: matches and times never go backwards
    // The steps of one match, in order.
    std::vector<InputStep> forMatch(int match) const;
};

// A script that can't be used; what() reads "FILE:LINE: what was expected".
class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Larger input files are refused unread.
inline constexpr std::size_t kInputScriptBytes = 16u << 20;

// The buttons a script can press.
const std::vector<std::string>& inputButtons();

InputScript parseInputScript(std::string_view text, const std::string& fileName);
InputScript loadInputScript(const std::filesystem::path& file);

// Writes steps back as text that parses to the same steps; times are written so that they
// land on the same frame when replayed.
std::string formatInputScript(const InputScript& script);

} // namespace throng

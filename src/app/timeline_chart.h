#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace throng {

// One match's crowds over game time, as a chart a level designer or a player can read.
struct TimelineSeries {
    std::string tag;    // team tag
    std::string letter; // drawn at the line's end, so the chart reads without colour
    Color color;
    std::vector<std::pair<double, int>> points; // (game seconds, crowd size), time ascending
};

struct TimelineMark {
    enum class Kind { Capture, Elimination };
    Kind kind = Kind::Capture;
    double at = 0.0;
    std::string letter; // the team that captured, or that was eliminated
    Color color;
};

struct Timeline {
    std::vector<TimelineSeries> series;
    std::vector<TimelineMark> marks;
    double end = 0.0; // when the match ended
    std::string title;
};

// The chart as a standalone SVG document.
std::string timelineSvg(const Timeline& timeline);

} // namespace throng

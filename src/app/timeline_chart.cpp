/*
 * Draws a match's crowd sizes as SVG text, built up in one string from top to bottom. The longest
 * time and the largest crowd fix the two scales first, and the lambdas x and y then place the
 * grid, team lines, marks and end line on them. Later elements cover earlier ones, so the grid
 * comes before the lines. Text from the caller goes through escaped before it enters the markup.
 */
#include "app/timeline_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace throng {

namespace {

constexpr double kWidth = 960, kHeight = 480;
constexpr double kLeft = 56, kRight = 40, kTop = 36, kBottom = 72;

// Makes text fit for both element content and quoted attributes. Control characters other than
// tab, line breaks included, are dropped, as XML 1.0 forbids most of them. The cast to unsigned
// keeps UTF-8 bytes from 0x80 up, which would be negative where char is signed and so be dropped.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

std::string rgb(const Color& c) {
    char buf[16];
    // Clamping first holds each channel to two hex digits: 0.5 gives 127.5, rounded to 128 and
    // written 80, while 1.7 gives ff.
    auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", channel(c.r), channel(c.g), channel(c.b));
    return buf;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A round step for the crowd axis: 1, 2 or 5 times a power of ten, about five ticks in all.
int tickStep(int maxCount) {
    // The floor of 1 keeps the step a whole number of at least 1. A crowd of 37 gives raw 7.4 and
    // p 1, so 1, 2 and 5 are too small and the step is 10; 240 gives raw 48 and p 10, so the step
    // is 50.
    const double raw = std::max(1.0, maxCount / 5.0);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return static_cast<int>(m * p);
    return static_cast<int>(10 * p);
}

} // namespace

std::string timelineSvg(const Timeline& t) {
    // An end of zero would divide by zero in x.
    const double end = t.end > 0 ? t.end : 1.0;
    // Starting at 1 keeps top above zero, which y divides by, even when there are no points.
    int maxCount = 1;
    for (const auto& s : t.series)
        for (const auto& p : s.points) maxCount = std::max(maxCount, p.second);
    const int step = tickStep(maxCount);
    // Rounds up to a whole number of steps, so the highest grid line is at or above the largest
    // crowd: 37 with step 10 gives 40, and 50 stays 50.
    const int top = ((maxCount + step - 1) / step) * step;
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    // The plot is 864 wide, so with an end of 60 the time 30 lands at 56 + 432 = 488. Times past
    // the end are held at the right edge.
    auto x = [&](double time) { return kLeft + std::clamp(time / end, 0.0, 1.0) * plotW; };
    // SVG's y grows downwards, so the count is taken off the bottom edge at 408: with top 40, a
    // crowd of 20 lies at 222 and one of 40 at 36.
    auto y = [&](int count) { return kTop + plotH - (static_cast<double>(count) / top) * plotH; };

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" +
           num(kHeight) + "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#f4f4f0\"/>\n";
    if (!t.title.empty())
        svg += "<text x=\"" + num(kLeft) + "\" y=\"22\" font-size=\"15\">" + escaped(t.title) + "</text>\n";

    // Axes and grid.
    svg += "<g stroke=\"#cccccc\">\n";
    for (int c = 0; c <= top; c += step)
        svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(y(c)) + "\" x2=\"" + num(kLeft + plotW) +
               "\" y2=\"" + num(y(c)) + "\"/>\n";
    svg += "</g>\n<g fill=\"#444444\" text-anchor=\"end\">\n";
    for (int c = 0; c <= top; c += step)
        svg += "<text x=\"" + num(kLeft - 6) + "\" y=\"" + num(y(c) + 4) + "\">" + std::to_string(c) +
               "</text>\n";
    svg += "</g>\n<g fill=\"#444444\" text-anchor=\"middle\">\n";
    const double timeStep = end > 60 ? 10.0 : 5.0;
    // The small margin keeps the last tick when the end falls a rounding error short of it, such
    // as 29.9999999999 for 30.
    for (double s = 0; s <= end + 1e-9; s += timeStep)
        svg += "<text x=\"" + num(x(s)) + "\" y=\"" + num(kTop + plotH + 16) + "\">" +
               std::to_string(std::lround(s)) + " s</text>\n";
    svg += "</g>\n";
    svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(kTop + plotH) + "\" x2=\"" + num(kLeft + plotW) +
           "\" y2=\"" + num(kTop + plotH) + "\" stroke=\"#444444\"/>\n";

    // One line per team, its letter at the line's end.
    for (const auto& s : t.series) {
        // A series without points has no last point to put its letter at, and back() on an empty
        // vector is undefined.
        if (s.points.empty()) continue;
        const std::string colour = rgb(s.color);
        svg += "<polyline class=\"series\" data-team=\"" + escaped(s.tag) + "\" fill=\"none\" stroke=\"" +
               colour + "\" stroke-width=\"2\" points=\"";
        for (const auto& p : s.points) svg += num(x(p.first)) + "," + num(y(p.second)) + " ";
        svg += "\"/>\n";
        const auto& last = s.points.back();
        svg += "<text x=\"" + num(x(last.first) + 4) + "\" y=\"" + num(y(last.second) + 4) + "\" fill=\"" +
               colour + "\" font-weight=\"bold\">" + escaped(s.letter) + "</text>\n";
    }

    // Captures (triangles) and eliminations (crosses) under the time axis.
    const double markY = kTop + plotH + 36;
    // With markY at 444, triangles span 438 to 447, crosses 454 to 464, and the letters' baseline
    // is 476. That fits between the time labels at 424 and the bottom at 480, so a change to
    // kBottom or these offsets must keep the rows apart.
    for (const auto& m : t.marks) {
        const double mx = x(m.at);
        const std::string colour = rgb(m.color);
        if (m.kind == TimelineMark::Kind::Capture) {
            svg += "<path class=\"capture\" d=\"M" + num(mx) + " " + num(markY - 6) +
                   " l5 9 h-10 z\" fill=\"" + colour + "\" stroke=\"#444444\" stroke-width=\"0.5\"/>\n";
        } else {
            svg += "<path class=\"elimination\" d=\"M" + num(mx - 5) + " " + num(markY + 10) +
                   " l10 10 m0 -10 l-10 10\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
            svg += "<text x=\"" + num(mx) + "\" y=\"" + num(markY + 32) +
                   "\" text-anchor=\"middle\" font-size=\"10\">" + escaped(m.letter) + "</text>\n";
        }
    }
    svg += "<text x=\"" + num(kLeft - 6) + "\" y=\"" + num(markY + 3) +
           "\" text-anchor=\"end\" font-size=\"10\">captures</text>\n";
    svg += "<text x=\"" + num(kLeft - 6) + "\" y=\"" + num(markY + 19) +
           "\" text-anchor=\"end\" font-size=\"10\">out</text>\n";

    // The end of the match.
    svg += "<line class=\"end\" x1=\"" + num(x(t.end)) + "\" y1=\"" + num(kTop) + "\" x2=\"" + num(x(t.end)) +
           "\" y2=\"" + num(kTop + plotH) + "\" stroke=\"#444444\" stroke-dasharray=\"4 3\"/>\n";
    svg += "<text x=\"" + num(x(t.end) - 4) + "\" y=\"" + num(kTop - 4) + "\" text-anchor=\"end\">end " +
           num(t.end) + " s</text>\n";
    svg += "</svg>\n";
    return svg;
}

} // namespace throng

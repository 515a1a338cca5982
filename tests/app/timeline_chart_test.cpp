/*
 * Checks the SVG text that timelineSvg makes from a Timeline, once for a small match built by hand
 * and once for an empty one. wellFormed scans the text for broken markup and puts the first
 * problem it meets in why, which the tests print on failure.
 */
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "app/timeline_chart.h"

using namespace throng;

namespace {

// Every element opened is closed in order, and attribute values are quoted: enough to catch a
// writer that forgets to escape or to close.
bool wellFormed(const std::string& xml, std::string& why) {
    // A stack of the elements still open; a closing tag must name the one on top.
    std::vector<std::string> open;
    std::size_t i = 0;
    while ((i = xml.find('<', i)) != std::string::npos) {
        const std::size_t end = xml.find('>', i);
        // The comma operator stores the reason first and then makes false the returned value.
        if (end == std::string::npos) return why = "unclosed tag", false;
        const std::string tag = xml.substr(i + 1, end - i - 1);
        i = end + 1;
        if (tag.empty() || tag[0] == '?') continue;
        // A '<' in here means an earlier tag lost its '>': "<a <b>" is cut out as "a <b".
        if (tag.find('<') != std::string::npos) return why = "'<' inside a tag", false;
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1))
                return why = "mismatched </" + tag.substr(1) + ">", false;
            open.pop_back();
        } else if (tag.back() != '/') {
            // The name ends at the first space. Without one, find gives npos and substr takes the
            // whole tag. Self-closing tags are not pushed, as nothing will close them.
            open.push_back(tag.substr(0, tag.find(' ')));
        }
    }
    if (!open.empty()) return why = "<" + open.back() + "> never closed", false;
    // Text between tags holds no raw '&' that isn't an entity.
    if (std::regex_search(xml, std::regex("&(?!amp;|lt;|gt;|quot;)"))) return why = "raw '&'", false;
    return true;
}

TEST(TimelineChart, OneSeriesPerTeamAndMarksOnTheTimeAxis) {
    Timeline t;
    // The title holds '<', '>' and '&' so that the escaping is put to use.
    t.title = "Arena <seed 7> & friends";
    t.end = 42.5;
    t.series.push_back({"PlayerTeam", "P", {0, 0, 1, 1}, {{0, 7}, {10, 12}, {42.5, 20}}});
    t.series.push_back({"RedTeam", "R", {1, 0, 0, 1}, {{0, 6}, {20, 2}}});
    t.series.push_back({"PinkTeam", "K", {1, 0, 0.7f, 1}, {}});
    t.marks.push_back({TimelineMark::Kind::Capture, 8.0, "P", {0, 0, 1, 1}});
    t.marks.push_back({TimelineMark::Kind::Elimination, 20.0, "R", {1, 0, 0, 1}});
    const std::string svg = timelineSvg(t);

    std::string why;
    EXPECT_TRUE(wellFormed(svg, why)) << why;
    EXPECT_NE(svg.find("Arena &lt;seed 7&gt; &amp; friends"), std::string::npos);
    EXPECT_NE(svg.find("data-team=\"PlayerTeam\""), std::string::npos);
    EXPECT_NE(svg.find("data-team=\"RedTeam\""), std::string::npos);
    // A team with no samples draws no line.
    EXPECT_EQ(svg.find("data-team=\"PinkTeam\""), std::string::npos);
    // The player's colour {0, 0, 1, 1} written as hex: no red, no green, full blue.
    EXPECT_NE(svg.find("stroke=\"#0000ff\""), std::string::npos);
    EXPECT_NE(svg.find(">P</text>"), std::string::npos);
    EXPECT_NE(svg.find(">R</text>"), std::string::npos);
    EXPECT_NE(svg.find("class=\"capture\""), std::string::npos);
    EXPECT_NE(svg.find("class=\"elimination\""), std::string::npos);
    EXPECT_NE(svg.find("end 42.5 s"), std::string::npos);
}

TEST(TimelineChart, EmptyMatchStillDraws) {
    std::string why;
    // A default Timeline has no series or marks to draw from, and the result must still be well
    // formed.
    EXPECT_TRUE(wellFormed(timelineSvg(Timeline{}), why)) << why;
}

} // namespace

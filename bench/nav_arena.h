#pragma once
// The arenas the navigation benchmarks run on, the sunflower formation the crowds stand in,
// and the courses their leaders walk.
#include <algorithm>
#include <cmath>

#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace throng::bench {

// A 200 x 200 ground with a 5 x 5 grid of houses.
inline NavBuildInput arena() {
    NavBuildInput in;
    in.groundMin = Vec3(-100, 0, -100);
    in.groundMax = Vec3(100, 0, 100);
    for (int gx = -2; gx <= 2; ++gx)
        for (int gz = -2; gz <= 2; ++gz)
            in.obstacles.push_back({Vec3(36.0f * gx, 2.0f, 36.0f * gz), Vec3(3.0f, 2.0f, 3.0f)});
    return in;
}

// Slot i of a formation around its leader, neighbours about `spacing` apart.
inline Vec3 sunflower(int i, float spacing = 1.2f) {
    const float r = spacing * 0.6f * std::sqrt(static_cast<float>(i) + 1.0f) + 1.0f;
    const float a = static_cast<float>(i) * 2.39996323f; // golden angle
    return Vec3(r * std::cos(a), 0.0f, r * std::sin(a));
}

// Where team t (of six) starts; its leader walks a loop around it.
inline Vec3 teamHome(int t) {
    const float a = static_cast<float>(t) * 1.04719755f;
    return Vec3(60.0f * std::cos(a), 0.0f, 60.0f * std::sin(a));
}

// What the crowds do in a steering comparison.
enum class Course {
    Circling, // six crowds, each leader walking a small circle round its home, apart from the others
    Crossing, // three pairs of crowds walking at each other along three lanes, through and back
    Squeeze,  // three crowds, each walking back and forth through a gap between two houses
    Centre,   // six crowds crossing through the middle at once, each to the far side and back
};

inline const char* courseName(Course c) {
    switch (c) {
    case Course::Circling:
        return "circling";
    case Course::Crossing:
        return "crossing head-on";
    case Course::Squeeze:
        return "squeezing between houses";
    case Course::Centre:
        return "six through the centre";
    }
    return "";
}

// The leaders' paths as a function of time alone, so every steering chases the same slots.
// `scale` grows the arena (and so the room per member) with the crowd: 1 fits 4 000 members.
struct Lanes {
    Course course = Course::Crossing;
    int members = 4000;
    float scale = 1.0f;

    static constexpr float kLeaderSpeed = 6.0f;
    static constexpr float kStart = 1.0f; // the leaders stand still this long first

    int teams() const { return course == Course::Squeeze ? 3 : 6; }
    int team(int member) const { return member % teams(); }
    int slotOf(int member) const { return member / teams(); }
    float lane(int t) const {
        const int k = course == Course::Squeeze ? t : t / 2;
        return 64.0f * scale * static_cast<float>(k - 1);
    }
    float reach() const { return 45.0f * scale; } // leaders walk between -reach and +reach

    // Flat ground, a row of houses between neighbouring lanes and, for the squeeze, two
    // houses across the middle of every lane with a 16-unit gap between them.
    NavBuildInput arena() const {
        NavBuildInput in;
        const float half = 100.0f * scale;
        in.groundMin = Vec3(-half, 0, -half);
        in.groundMax = Vec3(half, 0, half);
        for (int row : {-1, 1})
            for (int gx = -2; gx <= 2; ++gx)
                in.obstacles.push_back(
                    {Vec3(36.0f * scale * gx, 2.0f, 32.0f * scale * row), Vec3(3.0f, 2.0f, 3.0f)});
        if (course == Course::Squeeze)
            for (int t = 0; t < teams(); ++t)
                for (float side : {-1.0f, 1.0f})
                    in.obstacles.push_back(
                        {Vec3(0.0f, 2.0f, lane(t) + side * 16.0f), Vec3(4.0f, 2.0f, 8.0f)});
        return in;
    }

    Vec3 leader(int t, double time) const {
        const float walked = kLeaderSpeed * static_cast<float>(std::max(0.0, time - kStart));
        const bool west = course == Course::Squeeze || t % 2 == 0;
        const Vec3 home((west ? -1.0f : 1.0f) * reach(), 0.0f, lane(t));
        if (course == Course::Centre) {
            const float ang = static_cast<float>(t) * 1.04719755f;
            const Vec3 dir(std::cos(ang), 0.0f, std::sin(ang));
            const float span = 2.0f * reach();
            const float u = std::fmod(walked, 2.0f * span);
            const float along = u < span ? u : 2.0f * span - u;
            return dir * (reach() - along);
        }
        if (course == Course::Circling) {
            const float r = 8.0f, a = walked / r;
            return home + Vec3(r * (std::cos(a) - 1.0f), 0.0f, r * std::sin(a));
        }
        // Back and forth between the two ends of the lane.
        const float span = 2.0f * reach();
        const float u = std::fmod(walked, 2.0f * span);
        const float along = u < span ? u : 2.0f * span - u;
        return home + Vec3((west ? 1.0f : -1.0f) * along, 0.0f, 0.0f);
    }
    Vec3 slot(int member, double time) const {
        return leader(team(member), time) + sunflower(slotOf(member));
    }
    // One full lap (out and back, or once round the circle).
    double lap() const {
        return course == Course::Circling ? 2.0 * 3.14159265 * 8.0 / kLeaderSpeed
                                          : 4.0 * reach() / kLeaderSpeed;
    }
};

} // namespace throng::bench

#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/match_summary.h"
#include "app/timeline_chart.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace throng {

class EnemyCapture;
class GameObject;
class HighScoreTable;
class PlayerCapture;
class Scene;
class Store;
struct LevelData;

// Watches one match from outside the game, frame by frame: who owns which house (by its capture
// state, not its colour), which captures completed, who was eliminated and near whom, every
// team's crowd over time, and how the match ended. It only reads the scene, so watching changes
// nothing about the match.
class MatchObserver {
public:
    MatchObserver(const LevelData& level, int match, std::uint64_t seed);

    // Call once the match's level has had its first frame, then after every frame.
    void frame(Scene& scene);
    bool released() const { return releasedAt_ >= 0.0; }
    bool ended() const { return ended_; }
    int playerHouses() const;

    // What the match left behind, once it has ended; settings as the store holds them now.
    MatchSummary summary(const Store& store) const;
    Timeline timeline() const;
    // Game seconds from the release to the end; 0 until the match has ended.
    double playedSeconds() const;

private:
    struct Team {
        std::string tag;
        std::string letter;
        Color color;
        Ref<GameObject> leader;
        bool out = false;
        int crowd = 0;                     // at the last frame before the results table removed the crowds
        const IndexEntry* entry = nullptr; // the scene's entry for the tag, once it has one
    };
    struct House {
        std::string name;
        Ref<GameObject> object;
        int owner = -1;                            // index into teams_, -1 while nobody owns it
        int playerCaptures = 0, rivalCaptures = 0; // completed captures seen so far
        // The house's capture components, looked up again only when components were added to
        // objects in play; the rival owner's tag last seen and its team.
        Ref<PlayerCapture> player{};
        Ref<EnemyCapture> rival{};
        std::uint64_t lookedUp = 0;
        bool known = false, hadPlayer = false, hadRival = false;
        std::string rivalTag{};
        int rivalTeam = -1;
    };

    void findPieces(Scene& scene);
    int ownerOf(const GameObject& house) const;
    // What ownerOf says, from the house's kept components.
    int ownerOf(const Scene& scene, House& house) const;
    int teamIndex(std::string_view tag) const;
    void captured(int team, double t);
    void sample(double t);
    void readResults(const HighScoreTable& table);

    std::string levelName_;
    int match_;
    std::uint64_t seed_;
    std::vector<Team> teams_; // the player first, then the rivals in level order
    int playerTeam_ = -1;     // teamIndex of the player's tag
    std::vector<House> houses_;
    Ref<GameObject> clock_, results_;
    double startedAt_ = -1.0, releasedAt_ = -1.0, endedAt_ = 0.0, lastSample_ = -1.0;
    bool found_ = false, ended_ = false;
    MatchEnd end_ = MatchEnd::None;
    std::vector<std::pair<std::string, int>> captures_, dealt_;
    std::vector<std::string> eliminated_;
    std::vector<ResultsLine> results_rows_;
    int award_ = 0;
    bool passed_ = false;
    std::vector<TimelineSeries> series_;
    std::vector<TimelineMark> marks_;
};

} // namespace throng

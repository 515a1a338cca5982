/*
 * Turns a running match into a record of it: each call of frame polls the scene, compares it with
 * what the previous call saw, and adds the differences as counts and timeline marks. The first
 * call binds the leaders, houses, clock and results table. Later ones recount the crowds, then
 * look for eliminations, then captures, until the results table shows and the record freezes.
 * summary and timeline copy the gathered state out. A team is known by its index in teams_, with
 * the player at 0, and series_ runs parallel to it.
 */
#include "app/match_observer.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "houses/enemy_capture.h"
#include "houses/house_owner.h"
#include "houses/player_capture.h"
#include "hud/high_score_table.h"
#include "level/level_data.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "platform/store/store.h"
#include "rules/teams.h"

namespace throng {

namespace {

constexpr double kSampleEvery = 0.25; // game seconds between timeline points

// Searches in a line instead of using a map, so the keys stay in the order they first scored,
// which is the order the summary lists them in.
void bump(std::vector<std::pair<std::string, int>>& counts, const std::string& key) {
    for (auto& [k, v] : counts)
        if (k == key) {
            ++v;
            return;
        }
    counts.emplace_back(key, 1);
}

std::string childText(const Transform& row, const char* child) {
    const Transform* t = row.find(child);
    const Text* text = t ? t->gameObject().getComponent<Text>() : nullptr;
    return text ? text->text : std::string();
}

// from_chars leaves v alone when the text doesn't start with a number or the number overflows, so
// "12 pts" gives 12 while an empty text, as childText returns for a missing child, gives 0.
int leadingNumber(const std::string& s) {
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

} // namespace

MatchObserver::MatchObserver(const LevelData& level, int match, std::uint64_t seed)
    : levelName_(level.name), match_(match), seed_(seed) {
    // The player must go in first: frame, captured and playerHouses all use index 0 for the
    // player's team.
    teams_.push_back({kPlayerTeam, "You", kPlayerColor, {}});
    for (const OpponentSetup& o : level.opponents) {
        const TeamInfo* info = teamByTag(o.tag);
        const std::string letter =
            info && !info->displayName.empty() ? std::string(1, info->displayName[0]) : o.tag;
        teams_.push_back({o.tag, letter, o.color.toColor(), {}});
    }
    // Built once teams_ is complete, one series per team in the same order, because sample pairs
    // the two vectors by index.
    for (const Team& t : teams_) series_.push_back({t.tag, t.letter, t.color, {}});
    playerTeam_ = teamIndex(kPlayerTeam);
}

void MatchObserver::findPieces(Scene& scene) {
    // Set before the search, so it runs once only: a piece that isn't there on the first frame
    // stays unbound for the whole match.
    found_ = true;
    startedAt_ = scene.time().time;
    if (GameObject* player = scene.find(kOurPlayer)) teams_[0].leader = player;
    if (GameManager* manager = GameManager::instance.get()) {
        for (const Ref<Ai>& ai : manager->enemyControls)
            for (Team& team : teams_)
                if (ai && ai->teamTag == team.tag) team.leader = &ai->gameObject();
        clock_ = manager->counterClock;
        if (manager->gameClock) results_ = manager->gameClock->pointsTable;
    }
    for (GameObject* house : scene.findWithTag(kCheckPoints))
        houses_.push_back({house->name(), house, ownerOf(*house)});
}

int MatchObserver::ownerOf(const GameObject& house) const {
    return teamIndex(houseOwner(house));
}

// Needs house.object to be set, as it is dereferenced unchecked; frame skips a house whose object
// has gone. It also fills house.player and house.rival, which frame reads right after the call.
int MatchObserver::ownerOf(const Scene& scene, House& house) const {
    const GameObject& object = *house.object.get();
    // A kept component that has gone may leave another of its kind to be found.
    if (!house.known || house.lookedUp != scene.lateComponentAdditions() ||
        (house.hadPlayer && !house.player) || (house.hadRival && !house.rival)) {
        house.player = object.getComponent<PlayerCapture>();
        house.rival = object.getComponent<EnemyCapture>();
        house.hadPlayer = static_cast<bool>(house.player);
        house.hadRival = static_cast<bool>(house.rival);
        house.lookedUp = scene.lateComponentAdditions();
        // Only a lookup on a born object is kept; until then every call looks again.
        house.known = object.born();
    }
    // As houseOwner reads the capture state.
    if (const PlayerCapture* player = house.player.get(); player && player->Captured) return playerTeam_;
    const EnemyCapture* rival = house.rival.get();
    if (!rival) return -1;
    // The search by tag runs only when the tag changes. The starting values already agree with
    // teamIndex, since an empty tag means -1.
    if (rival->tagOfChar != house.rivalTag) {
        house.rivalTag = rival->tagOfChar;
        house.rivalTeam = teamIndex(house.rivalTag);
    }
    return house.rivalTeam;
}

int MatchObserver::teamIndex(std::string_view tag) const {
    if (tag.empty()) return -1;
    for (std::size_t i = 0; i < teams_.size(); ++i)
        if (teams_[i].tag == tag) return static_cast<int>(i);
    return -1;
}

void MatchObserver::captured(int team, double t) {
    // A capture under a tag that isn't one of this level's teams has index -1 and leaves neither a
    // count nor a mark.
    if (team < 0) return;
    const Team& by = teams_[static_cast<std::size_t>(team)];
    bump(captures_, by.tag);
    marks_.push_back({TimelineMark::Kind::Capture, t, by.letter, by.color});
}

int MatchObserver::playerHouses() const {
    return static_cast<int>(
        std::count_if(houses_.begin(), houses_.end(), [](const House& h) { return h.owner == 0; }));
}

void MatchObserver::sample(double t) {
    for (std::size_t i = 0; i < teams_.size(); ++i) series_[i].points.emplace_back(t, teams_[i].crowd);
    lastSample_ = t;
}

void MatchObserver::frame(Scene& scene) {
    if (!found_) findPieces(scene);
    if (ended_) return;
    const double t = scene.time().time - startedAt_;
    // Latches the first frame on which the clock shows; once releasedAt_ is 0 or more it is not
    // moved again.
    if (!released() && clock_ && clock_->activeInHierarchy()) releasedAt_ = t;

    // Tested before the crowds are recounted, so that each crowd is still the previous frame's
    // figure, which the choice of end and the last sample both use.
    if (results_ && results_->activeInHierarchy()) {
        ended_ = true;
        endedAt_ = t;
        // Starts past the player. With no rivals the range is empty and the test is true.
        const bool allOut =
            std::all_of(teams_.begin() + 1, teams_.end(), [](const Team& team) { return team.out; });
        // The order decides when several hold: with every rival out and 3 left in the player's
        // crowd the end is Eliminations. With a rival still in, a crowd of 5 is Collapse and 6 is
        // Clock.
        end_ = allOut ? MatchEnd::Eliminations : teams_[0].crowd <= 5 ? MatchEnd::Collapse : MatchEnd::Clock;
        if (const auto* table = results_->getComponent<HighScoreTable>()) readResults(*table);
        // Taken whatever the time since the last sample, so the curves reach the end of the match.
        sample(t);
        return;
    }

    for (Team& team : teams_) {
        // Asked again each frame until the scene has an entry for the tag; the crowd counts as 0
        // until then.
        if (!team.entry) team.entry = scene.tagEntry(team.tag); // found by name once
        team.crowd = static_cast<int>(team.entry ? scene.findWithTag(*team.entry).size() : 0);
    }

    // A team is out when its leader leaves play; the nearest other leader in play gets the credit.
    for (std::size_t i = 0; i < teams_.size(); ++i) {
        Team& team = teams_[i];
        // The out flag makes an elimination count once, even if the leader were to become active
        // again.
        if (team.out || !team.leader || team.leader->activeInHierarchy()) continue;
        team.out = true;
        eliminated_.push_back(team.tag);
        marks_.push_back({TimelineMark::Kind::Elimination, t, team.letter, team.color});
        const Vec3 at = team.leader->transform().position();
        const Team* nearest = nullptr;
        // Any first candidate beats infinity, and the strict comparison gives a tie to the team
        // listed earlier. Leaders that left play on this same frame are already inactive, so they
        // can't be credited.
        float best = std::numeric_limits<float>::infinity();
        for (const Team& other : teams_)
            if (&other != &team && other.leader && other.leader->activeInHierarchy())
                if (const float d = distance(at, other.leader->transform().position()); d < best) {
                    best = d;
                    nearest = &other;
                }
        if (nearest) bump(dealt_, nearest->tag);
    }

    // A capture is one that completed, by whichever side completed it (a rival may retake a house
    // of its own that another rival painted); the owner is what the capture state says.
    for (House& house : houses_) {
        const GameObject* object = house.object.get();
        if (!object) continue;
        // Must come before the two counter checks, as it refreshes the components they read.
        house.owner = ownerOf(scene, house);
        if (const PlayerCapture* player = house.player.get();
            player && player->completedCaptures != house.playerCaptures) {
            house.playerCaptures = player->completedCaptures;
            captured(0, t);
        }
        if (const EnemyCapture* rival = house.rival.get();
            rival && rival->completedCaptures != house.rivalCaptures) {
            house.rivalCaptures = rival->completedCaptures;
            captured(teamIndex(rival->tagOfChar), t);
        }
    }

    // The first sample is due at once because lastSample_ starts at -1. The gap runs from the last
    // sample actually taken, so frames 0.1 s apart give points at 0, 0.3 and 0.6. The tiny
    // allowance keeps a gap that rounding left just under 0.25 from waiting for another frame.
    if (lastSample_ < 0.0 || t - lastSample_ >= kSampleEvery - 1e-9) sample(t);
}

void MatchObserver::readResults(const HighScoreTable& table) {
    for (const Ref<Transform>& ref : table.rows()) {
        const Transform* row = ref.get();
        if (!row) continue;
        ResultsLine line;
        line.rank = leadingNumber(childText(*row, kPosHolder));
        const std::string name = childText(*row, kNameHolder);
        // The row shows a name, while the rest of the record goes by tag. A name that kResultsRows
        // doesn't list is kept as it stands.
        line.team = name;
        for (const ResultsRow& r : kResultsRows)
            if (r.name == name) line.team = std::string(r.tag);
        line.crowd = leadingNumber(childText(*row, kCrowdCount));
        line.coins = leadingNumber(childText(*row, kCoinText));
        results_rows_.push_back(line);
    }
    award_ = table.award();
    passed_ = table.levelPassFaild && table.levelPassFaild->text == "Level Passed";
}

MatchSummary MatchObserver::summary(const Store& store) const {
    MatchSummary s;
    s.match = match_;
    s.seed = seed_;
    for (const Team& team : teams_) {
        // The results table's figure wins over the last crowd counted in the scene, which remains
        // for a team without a row.
        int crowd = team.crowd;
        for (const ResultsLine& r : results_rows_)
            if (r.team == team.tag) crowd = r.crowd;
        s.crowds.emplace_back(team.tag, crowd);
    }
    s.results = results_rows_;
    s.award = award_;
    s.passed = passed_;
    for (const House& h : houses_)
        s.houses.emplace_back(
            h.name, h.owner < 0 ? std::nullopt
                                : std::optional<std::string>(teams_[static_cast<std::size_t>(h.owner)].tag));
    s.eliminated = eliminated_;
    for (const auto& [key, value] : store.values()) s.settings.emplace_back(key, value);
    s.end = ended_ ? end_ : MatchEnd::None;
    s.length = playedSeconds();
    s.captures = captures_;
    s.eliminationsDealt = dealt_;
    return s;
}

Timeline MatchObserver::timeline() const {
    Timeline t;
    t.series = series_;
    t.marks = marks_;
    // Before the end, the chart stops at the latest sample.
    t.end = ended_ ? endedAt_ : lastSample_;
    t.title = levelName_ + ", match " + std::to_string(match_) + ", seed " + std::to_string(seed_);
    return t;
}

double MatchObserver::playedSeconds() const {
    // A match that ended without a release counts from its first frame, as releasedAt_ is still -1
    // and is raised to 0. Released at 3 and ended at 63 gives 60.
    return ended_ ? endedAt_ - std::max(releasedAt_, 0.0) : 0.0;
}

} // namespace throng

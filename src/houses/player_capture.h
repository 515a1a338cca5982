#pragma once
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "houses/capture_component.h"
#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/render_model/renderers.h"
#include "platform/ui/ui.h"

namespace throng {

class EnemyCapture;
class NearestMembers;
class PlayerBehaviour;
class RadialBar;
class SpawnManger;

// The player's side of a checkpoint house, and the keeper of the house's furniture: it draws
// the house type, holds the models, renderers, spawn point, animation and effect that both
// capture components use. The player's crowd captures the house by proximity: the clock runs
// while the nearest eligible member stands within `indistance`; an owned house then keeps
// producing members for the player. Everything runs in physics steps.
class PlayerCapture : public CaptureComponent {
private:
    int limit = 0; // 1 from the start of a capture until it is broken off, and after a capture

public:
    int houseSelection = 0; // 0 one storey, 1 two, 2 three
    // Far away until a member has been measured, so no capture starts before the crowd comes.
    float distanceToPlayer = std::numeric_limits<float>::infinity();
    float indistance = 5.0f; // the capture radius
    Ref<Transform> player;   // "OurPlayer", found at creation
    Ref<RadialBar> bar;      // current: capture progress, hcurrent: production progress
    Ref<GameObject> captureClock;
    Ref<GameObject> cloudEffect;
    Ref<GameObject> spawnPoint;
    Ref<MeshRenderer> selectionGround;
    Ref<MeshRenderer> house1;
    Ref<MeshRenderer> house2;
    Ref<MeshRenderer> mrS1, mrS2, mrS2b, mrS3;

private:
    Ref<SpawnManger> SpManager;

public:
    Ref<Image> clockColor, hulaColor;
    float oneStoryHouse = 0.0f, twoStoryHouse = 0.0f, threeStoryHouse = 0.0f;
    float timer = 0.0f;
    float testTimer = 0.0f, spwanTimer = 0.0f; // kept for the scene; nothing reads them
    float ct = 0.0f;
    bool Captured = false;
    bool start = false;
    bool enemyTakeOver = false;
    Ref<Animator> houseAnim;
    Ref<GameObject> houseSingle, houseDoubble, houseTripple;
    float clock = 0.0f;
    Ref<EnemyCapture> enemyStats;

private:
    Color previousColor;

public:
    // The player's crowd as the last search saw it: a view of its leader's totalCrowd (not a
    // copy per house and step), good until the leader next counts its crowd.
    std::span<GameObject* const> c;
    Ref<GameObject> nearestFollower;

private:
    float cCompare = 0.0f;
    NearestMembers* nearestMembers = nullptr; // the scene's, found on the first search
    int lastNearest = -1; // the last search's answer, as an index into the crowd it searched
    int nearestSlot = -1; // this house's place among the scene's houses' searches
    // Set when the last search found its nearest only beyond the capture radius: which walk of
    // the crowd that was and where from, so the member can be told if it is ever measured.
    std::uint64_t farWalk = 0;
    Vec3 farFrom{0.0f};
    mutable Ref<PlayerBehaviour> crowdOf_; // the leader's crowd, as playerCrowd() last found it

public:
    bool iAmTaking = false;    // an opponent has picked this player-owned house as its target
    int completedCaptures = 0; // the player's captures of this house that completed
    int playerBatches = 0;     // batches this house has given the player, the capture's included
    Color teamColor;           // kept for the scene; nothing reads it

    void awake() override;
    void fixedUpdate() override;

    // Which model is active; the type every step works with.
    HouseType houseType() const;
    int limitValue() const { return limit; }
    float timeOut() const { return cCompare; }
    const Color& savedColor() const { return previousColor; }

protected:
    void firstFrame() override;

private:
    // False when the nearest is only known to be beyond the capture radius.
    bool FindNearestToBuilding(const Vec3& here);
    void tellFarNearest();
    void BeginCapturingProcess();
    void BreakCapturingProcess();
    void StbaleCapturing();
    void StbaleContinueosSpawning();
    void ChangeBuildingColor();
    void SpawingAndColoring();
    PlayerBehaviour* playerCrowd() const;
};

} // namespace throng

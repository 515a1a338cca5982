#pragma once
#include <string>

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/template.h"
#include "platform/core/transform.h"
#include "platform/render_model/renderers.h"
#include "platform/render_model/texture.h"
#include "platform/ui/ui.h"

namespace throng {

class CapsuleCollider;
class NavMeshObstacle;
class RadialBar;
class SpawnManger;

// A self-contained house: one component does everything for it. It picks one of three models
// (normal, box, multi-storey) on its first frame; the player's leader walking into its trigger
// runs the capture clock as a timed sequence, and a completed capture turns the house blue and
// starts a steady production for the player. A second production, started from the scene
// through EnemySpawning, makes members for the opponent team `tagof` and greys the house when
// that opponent is gone.
class SpawnForPlayer : public Component {
public:
    Ref<Transform> player; // the leader, recorded when it enters

private:
    int stop = 0; // nothing reads it

public:
    bool capturedHouse = false; // nothing reads it
    Ref<Animator> houseAnim;
    Color32 currentColor{255, 255, 255, 255}; // the player's blue once captured

private:
    int limit = 0; // 1 from the leader's entry until it leaves, and after a capture

public:
    TextureRef blueHouse, blueSelection, blueChar, enemyChar;
    TextureRef multiS1, multiS2, multiS3;
    TextureRef greyHouse, greySelection;
    TextureRef greyMultiBulding1, greyMultiBulding2, greyMultiBulding3;
    Ref<MeshRenderer> house;
    Ref<MeshRenderer> selectionGround;
    Ref<MeshRenderer> mrS1, mrS2, mrS2b, mrS3;
    Ref<GameObject> cloudEffect;
    Ref<GameObject> captureClock;
    Template followerAi; // the member template of the steady production
    Ref<GameObject> normalHouse, boxHouse;
    Ref<GameObject> tower1; // carries a sprite renderer
    Ref<GameObject> multiStoryHouse;
    Ref<GameObject> enemiesR, enemiesY, enemiesG, enemiesB, enemiesP; // found by name
    Ref<SpawnManger> SpManager;
    float loadTime = 0.0f;  // seconds between two ticks of the capture clock
    float spawnTime = 0.0f; // seconds between two ticks of a production
    Ref<RadialBar> bar;
    Ref<Image> clockColor, hulaColor;
    TextureRef tower1Blue, tower1Grey;
    Ref<NavMeshObstacle> colliderNav;
    Ref<CapsuleCollider> bulidingColliders;
    bool spawning = false; // nothing reads it
    Ref<Transform> spawnPoint;
    std::string tagof;     // the opponent team served by EnemySpawning
    int playerBatches = 0; // batches this house has given the player

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    // For scene bindings: starts the production for the team `tagof`.
    void EnemySpawning();

    // The model for a draw r from 0 to 99, with its radii and tick lengths (the first frame draws r).
    void chooseModel(int r);
    int limitValue() const { return limit; }

private:
    Sequence captureSequence();
    Sequence playerProduction();
    Sequence enemyProduction();
    void setShownModel(const Ref<GameObject>& model);
    bool isNormal() const;
    bool isBox() const;
    bool ownedByPlayer() const; // the house's own material colour is the player's blue
    void makeMember(const std::string& tag, const TextureRef& texture, Transform* target);
    void turnGrey();
    GameObject* leaderOf(const std::string& tag) const;
};

} // namespace throng

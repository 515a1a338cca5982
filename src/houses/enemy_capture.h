#pragma once
#include <string>

#include "houses/capture_component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/render_model/texture.h"
#include "platform/ui/ui.h"

namespace throng {

class PlayerCapture;
class RadialBar;
class SpawnManger;

// The opponents' side of a checkpoint house, beside PlayerCapture on the same object and using
// its models and renderers. It runs an opponent's capture clock once the capturing state has
// begun it, until the capture completes (the house is then the capturer's) or is abandoned
// (the capturer gave up or left play: nothing changes hands). It produces members for the
// owning opponent, and greys the house when that opponent is eliminated. Everything runs in
// physics steps.
class EnemyCapture : public CaptureComponent {
public:
    int houseSelection = 0; // copied from PlayerCapture on its first frame
    Ref<GameObject> captureClock;
    Ref<GameObject> spawnPoint;
    Ref<GameObject> enemiesR, enemiesY, enemiesG, enemiesB, enemiesP; // found by name
    Ref<Image> clockColor, hulaColor;
    Ref<RadialBar> bar;
    Ref<PlayerCapture> playerStats;

private:
    Ref<SpawnManger> SpManager;

public:
    bool Captured = false;      // an opponent owns the house; its tag is tagOfChar
    bool start = false;         // an opponent capture is running
    bool enemyTakeOver = false; // the player is capturing: production pauses
    float clock = 0.0f;
    float ct = 0.0f;
    float oneStoryHouse = 0.0f, twoStoryHouse = 0.0f, threeStoryHouse = 0.0f;
    float timer = 0.0f;
    float testTimer = 0.0f, spwanTimer = 0.0f; // kept for the scene; nothing reads them
    TextureRef enemyChartex;                   // body texture of members made for the owner
    TextureRef greyh;                          // neutral textures
    TextureRef greySelection;
    TextureRef multiA, multiB, multiC;
    std::string tagOfChar;     // the owner's team tag; empty while no opponent owns the house
    std::string capturer;      // the team whose capture runs; it owns the house once it completes
    int completedCaptures = 0; // opponent captures of this house that completed

private:
    float cCompare = 0.0f;

public:
    Color teamColor; // the owner's colour, written at a take-over

    void fixedUpdate() override;

    // Starting rate for the house type in houseSelection.
    void SelectHouse();
    // The opponent's capturing state begins a capture for `team` (its team tag): the clock and
    // the progress start from zero, whatever the house was doing before.
    void BeginCapturingProcess(std::string team = {});
    // The capture stops and completes nothing: the house stays with whoever owned it.
    void AbandonCapturingProcess();

    float timeOut() const { return cCompare; }

protected:
    void firstFrame() override;

private:
    void CheckEnemiesStatus();
    void StbaleCapturing();
    void StbaleContinueosSpawning();
    void SpawingAndColoring();
    void advance(float dt);
    // The leader of an opponent team's tag has left play (or was never found).
    bool outOfPlay(const std::string& tag) const;
};

} // namespace throng

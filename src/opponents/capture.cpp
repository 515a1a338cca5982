/*
 * Carries a house capture through several frames, with `limit` and `captured` recording how far it
 * has got. Enter picks the house; the first Update runs setUp, which looks up the house's two
 * components and starts its clock; later ones watch the clock's bar and whether a target is in
 * sight. Once `captured` is set, takeOver changes the house's owner and asks for new members. Exit
 * undoes the set-up if `captured` is still false.
 */
#include "opponents/capture.h"

#include "houses/enemy_capture.h"
#include "houses/player_capture.h"
#include "hud/radial_bar.h"
#include "opponents/ai.h"
#include "opponents/idle.h"
#include "opponents/persue.h"
#include "opponents/run_away.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "rules/teams.h"
#include "world/game_environment.h"
#include "world/spawn_manger.h"

namespace throng {

namespace {
constexpr int kTakeOverAbove = 98; // progress past this finishes the take-over next frame
} // namespace

void Capture::Enter() {
    // The house is chosen afresh here; the one Patrol walked to is not passed on.
    currentCheckPoint = GameEnvironment::Instance(npc->scene()).NewList(tColor, leader());
    // Every house already carries our colour: nothing to capture, so back to Idle at once.
    if (!currentCheckPoint) {
        handOver<Idle>();
        return;
    }
    if (Ai* ai = controller()) ai->myState = Ai::CurrentState::Capturing;
    States::Enter();
}

bool Capture::setUp() {
    GameObject* house = currentCheckPoint.get();
    loadingBar = house ? house->getComponent<EnemyCapture>() : nullptr;
    playerCaputring = house ? house->getComponent<PlayerCapture>() : nullptr;
    EnemyCapture* bar = loadingBar.get();
    PlayerCapture* theirs = playerCaputring.get();
    if (!bar || !theirs) return false;

    bar->Captured = false;
    if (!bar->gameObject().activeSelf())
        if (GameObject* clock = bar->captureClock.get()) clock->setActive(true);
    if (theirs->Captured) {
        // Must be read before the paint calls below replace it, because Exit paints it back. On a
        // house not marked Captured it keeps its default.
        if (const Image* clock = bar->clockColor.get()) previousColor = clock->color;
        theirs->enemyTakeOver = true;
    }
    // Alpha is forced to 255 so the rings are opaque whatever alpha the team colour carries.
    Color32 opaque = tColor;
    opaque.a = 255;
    paint(bar->clockColor, opaque.toColor());
    paint(bar->hulaColor, opaque.toColor());
    const Ai* ai = controller();
    bar->BeginCapturingProcess(ai ? ai->teamTag : std::string());
    ++limit;
    return true;
}

void Capture::Update() {
    // setUp raises `limit` to 1 on success, so it is not repeated on later frames, and this same
    // frame goes on to the progress check.
    if (limit == 0 && !setUp()) {
        // A house without its capture components cannot be taken.
        handOver<Idle>();
        return;
    }
    if (!captured) {
        if (const EnemyCapture* bar = loadingBar.get())
            if (const RadialBar* progress = bar->bar.get(); progress && progress->current > kTakeOverAbove)
                captured = true;
        if (!CanSeePlayer()) return;
        // Only a smaller crowd led by the player is pursued; a smaller rival makes the leader flee
        // just as a larger one does.
        if (PlayerCrowdCount() || !targetIsPlayer())
            handOver<RunAway>();
        else
            handOver<Persue>();
        // The return leaves takeOver to a later frame even when `captured` was set just above.
        return;
    }
    if (limit == 1) takeOver();
}

void Capture::takeOver() {
    EnemyCapture* bar = loadingBar.get();
    PlayerCapture* theirs = playerCaputring.get();
    Ai* ai = controller();
    GameObject* house = currentCheckPoint.get();
    if (!bar || !theirs || !ai || !house) {
        handOver<Idle>();
        return;
    }
    if (auto* look = house->getComponent<MeshRenderer>()) look->material().color = tColor.toColor();
    giveTexture(theirs->selectionGround, selectdG);
    bar->tagOfChar = ai->teamTag;
    bar->enemyChartex = aiChar;
    Color32 opaque = tColor;
    opaque.a = 255;
    paint(bar->clockColor, opaque.toColor());
    paint(bar->hulaColor, opaque.toColor());
    bar->teamColor = opaque.toColor();
    // Ai::update skips crowdStep while this is false; Idle::Enter sets it again.
    ai->followerAI = false;

    // A house showing houseSingle or houseDouble yields one member, any other yields two.
    int members = 1;
    if (isShown(theirs->houseSingle)) {
        bar->timer = kOneStoreyProductionRate;
        giveTexture(theirs->house1, houseColor);
    } else {
        bar->timer = kTallerProductionRate;
        if (isShown(theirs->houseDoubble)) {
            giveTexture(theirs->house2, houseColor);
        } else {
            textureStoreys(*theirs, ai->multiS1, ai->multiS2, ai->multiS3);
            members = 2;
        }
    }
    GameObject* spawner = npc->scene().find(kSpawnManger);
    SpawnManger* manger = spawner ? spawner->getComponent<SpawnManger>() : nullptr;
    GameObject* at = theirs->spawnPoint.get();
    if (manger)
        for (int i = 0; i < members; ++i) manger->SpawnAi(at, aiChar, ai->teamTag);
    bar->tagOfChar = ai->teamTag;
    handOver<Idle>();
}

void Capture::Exit() {
    if (!captured) {
        // Abandoned: the house's clock stops and nothing changes hands; its rings and colours
        // are put back.
        if (EnemyCapture* bar = loadingBar.get()) {
            if (RadialBar* progress = bar->bar.get()) {
                progress->current = 100;
                progress->hcurrent = 100;
            }
            bar->AbandonCapturingProcess();
            paint(bar->clockColor, previousColor);
            paint(bar->hulaColor, previousColor);
        }
        if (PlayerCapture* theirs = playerCaputring.get()) theirs->enemyTakeOver = false;
    }
    limit = 0;
    States::Exit();
}

} // namespace throng

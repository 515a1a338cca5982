#pragma once
#include <cstdint>
#include <vector>

#include "crowd/crowd_roster.h"
#include "match/counter.h"
#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/render_model/renderers.h"
#include "platform/render_model/texture.h"
#include "platform/ui/ui.h"
#include "rules/teams.h"

namespace throng {

class JoystickPlayerExample;

// The player's leader ("OurPlayer") and its crowd: loads the profile and spawns the starting
// crowd on the first frame, steers every member to its formation slot every frame, ends the
// match when the crowd collapses, and sells the two upgrades.
class PlayerBehaviour : public Component {
public:
    int crowd = 0;                               // members tagged "PlayerTeam" at the last count
    std::vector<GameObject*> totalCrowd;         // those members, in tag-search order
    std::vector<Ref<GameObject>> startingPos;    // kept for the scene; nothing reads it
    std::vector<Ref<GameObject>> followerTarget; // formation slots: slot i is member i's destination
    Ref<Counter> finsher;                        // the match clock
    TextureRef myTexture;                        // body texture of every player member
    TextureRef blueHouse;                        // textures of houses the player owns
    TextureRef blueSelection;
    TextureRef multiS1, multiS2, multiS3;
    Ref<GameObject> crown;
    Ref<GameObject> dummy; // takes the first member's rotation every frame
    Ref<GameObject> noCoin;
    Ref<GameObject> upgradeCoinUi;
    Ref<GameObject> upgrade2CoinUi;
    Ref<GameObject> noCoin2;
    Ref<Animator> pAnim;                  // takes the first member's "Forward" every frame
    Ref<JoystickPlayerExample> leadSpeed; // kept for the scene; nothing reads it
    Ref<Text> cointext;
    Ref<Text> upgradText;
    Ref<Text> upgrad2Text;
    Ref<Text> CrowdText;
    Ref<Text> HouseLevelTxt;
    bool zeroit = false;        // start every level from a fresh profile
    float x = 0.0f, y = 0.0f;   // stick sizes, written by the movement every physics step
    float crowdSpeed = 0.0f;    // kept for the scene; nothing reads it
    Ref<GameObject> followCam;  // the camera rig; not driven from here
    bool followerAI = true;     // the member steering runs only while set
    int upgradeCharValue = 10;  // crowd upgrade price
    int upgradehouseValue = 40; // house upgrade price
    int PlayerTeamLayer = 0;
    // Members past this index are drawn with the cheap model. The level's value; the player's
    // choice in the profile replaces it on the first frame, and the settings may change it in play.
    int crowdDetail = kDefaultCrowdDetail;

    void awake() override;
    void start() override;
    void update() override;

    // The crowd upgrade: one more starting member, spawned at once.
    void UpGrade();
    // The house upgrade: one more house level.
    void UpGrade2();

    int houseLevelValue() const { return houseLevel; }

private:
    int lastCrowd_ = 0; // the count before this frame's, to hear the crowd shrink to the warning size
    void spawnAtSlot(std::size_t slot);
    void steer();
    void drawInFullWhoLeft(const std::vector<CrowdRoster::Member>& roster);

    int houseLevel = 0;
    // The bodies drawn cheap at the last steering, in the crowd's order (by creation), so a
    // member that has since left the crowd is found and drawn in full again.
    struct Cheap {
        std::uint64_t id;
        Ref<SkinnedMeshRenderer> look;
    };
    std::vector<Cheap> cheap_, cheapNow_;
    const IndexEntry* teamEntry_ = nullptr; // the scene's entry for the team's tag, once it has one
    CrowdRoster roster_;                    // the members' components, looked up once
    SlotOffsets slotOffsets_; // the slots' turned offsets, kept while the leader keeps its rotation
    std::vector<std::uint8_t> retexture_; // members whose look gets the team texture after the walk
};

} // namespace throng

#pragma once
#include <map>
#include <span>
#include <string>

#include "houses/house_setup.h"
#include "opponents/opponent_setup.h"
#include "platform/core/template.h"
#include "platform/render_model/texture.h"

namespace throng {

class GameObject;
class PlayerBehaviour;
class Scene;
struct NavBuildInput;

// What every house of a level is made with besides its own place and sizes.
struct HouseKit {
    int layer = 12;
    StartingRates startingRates; // every checkpoint's first capture rate, by storey count
    Template member;             // the crowd member, for the houses that copy it themselves
    // The player's textures, as the player's crowd component holds them.
    TextureRef blueHouse, blueSelection, blueChar, multiS1, multiS2, multiS3;
    // Neutral textures.
    TextureRef greyHouse, greySelection, greyMulti1, greyMulti2, greyMulti3;
    std::map<std::string, TextureRef, std::less<>> teamBodies; // member texture by team tag
};

// The kit for a level's houses: the player's textures from its crowd component, the neutral
// ones made here, one member texture per rival in the rival's colour.
HouseKit houseKit(const HouseListData& houses, std::span<const OpponentSetup> rivals,
                  const PlayerBehaviour& player, const Template& member);

// Every house footprint joins the navigation build as a cut-out.
void addHouseFootprints(const HouseListData& houses, NavBuildInput& nav);

// A checkpoint house: PlayerCapture and EnemyCapture on one object, with their three models,
// renderers, clock (radial bar and two images), spawn point, effect, ground marker and animation
// controller, a solid footprint, a capsule collider and a navigation obstacle.
GameObject& buildCheckpointHouse(Scene& scene, const CheckpointHouseData& data, const HouseKit& kit,
                                 const std::string& name);
// A spawn-point house: SpawnForPlayer with its trigger volume and every piece it references.
GameObject& buildSpawnPointHouse(Scene& scene, const SpawnPointHouseData& data, const HouseKit& kit,
                                 const std::string& name);

// All the level's houses: "CheckPoint0".., then "SpawnHouse0"...
void buildHouses(Scene& scene, const HouseListData& houses, const HouseKit& kit);

} // namespace throng

#pragma once
#include <vector>

#include "hud/ranking.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace throng {

// Shows a list of named scores authored in the scene, highest first, every frame.
class GameManagerScript : public Component {
public:
    std::vector<PlayerCustomClass> playerClass;
    std::vector<Ref<Text>> playerTexts;      // name per rank
    std::vector<Ref<Text>> playerScoreTexts; // score per rank
    std::vector<Ref<GameObject>> playerObj;  // kept for the scene; nothing reads it

    static inline Ref<GameManagerScript> instance;

    void start() override;
    void update() override;
    void ManageScore();
};

} // namespace throng

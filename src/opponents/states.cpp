/*
 * Runs the enter, update and exit cycle shared by the opponent states and answers their questions
 * about targets and crowds. The controller is looked up afresh on the leader for each question,
 * and the current target is read through it, so a re-chosen target takes effect at once. Sight
 * uses that current target, while attack range uses the first target held by the state itself.
 */
#include "opponents/states.h"

#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

namespace throng {

States::States(Ref<GameObject> _npc, Ref<Animator> _anim, Ref<Transform> _player, Ref<NavMeshAgent> _agent,
               Color32 _tColor, std::string _tag, TextureRef _aiChar, TextureRef _houseColor,
               TextureRef _selectdG)
    : npc(std::move(_npc)), anim(std::move(_anim)), player(std::move(_player)), agent(std::move(_agent)),
      tag(std::move(_tag)), tColor(_tColor), aiChar(std::move(_aiChar)), houseColor(std::move(_houseColor)),
      selectdG(std::move(_selectdG)) {
    (void)visAngle;
}

States::~States() = default;

void States::Enter() {
    stage = EVENT::UPDATE;
}
void States::Update() {
    stage = EVENT::UPDATE;
}
void States::Exit() {
    stage = EVENT::EXIT;
}

// The stage is tested again after each call, so one Process can go through all three: a first call
// runs Enter and then Update, and a hand-over in Update also runs Exit. The successor is moved
// out, leaving this state without one.
std::unique_ptr<States> States::Process() {
    if (stage == EVENT::ENTER) Enter();
    if (stage == EVENT::UPDATE) Update();
    if (stage == EVENT::EXIT) {
        Exit();
        return std::move(nextState);
    }
    return nullptr;
}

// True guarantees that target() is not null, which lets a caller use it straight away. The
// controller's flag is written on a false result too, so it does not keep an old sighting.
bool States::CanSeePlayer() {
    bool seen = false;
    if (player) {
        const Transform* t = target();
        const GameObject* self = leader();
        seen = t && self && distance(t->position(), self->transform().position()) < vistDis;
    }
    if (Ai* ai = controller()) ai->canSeeEnemy = seen;
    return seen;
}

bool States::CanAttackPlayer() {
    const Transform* first = player.get();
    const GameObject* self = leader();
    return first && self && distance(first->position(), self->transform().position()) < attackDis;
}

// Without a target the count is 0, so this holds only if our own crowd is 0 as well.
bool States::PlayerCrowdCount() {
    return targetCrowd() >= ownCrowd();
}

Ai* States::controller() const {
    GameObject* self = leader();
    return self ? self->getComponent<Ai>() : nullptr;
}

Transform* States::target() const {
    const Ai* ai = controller();
    return ai ? ai->player.get() : nullptr;
}

bool States::targetIsPlayer() const {
    const Transform* t = target();
    return t && t->gameObject().compareTag(kPTeamMaster);
}

// The tag decides where the count is read: the player's leader keeps it in PlayerBehaviour, a
// rival in its Ai. Lacking that component, a target counts as 0.
int States::targetCrowd() const {
    const Transform* t = target();
    if (!t) return 0;
    const GameObject& go = t->gameObject();
    if (go.compareTag(kPTeamMaster)) {
        const auto* crowd = go.getComponent<PlayerBehaviour>();
        return crowd ? crowd->crowd : 0;
    }
    const auto* rival = go.getComponent<Ai>();
    return rival ? rival->crowd : 0;
}

int States::ownCrowd() const {
    // The controller is found on the object that carries the navigation agent: the leader.
    const NavMeshAgent* a = agent.get();
    // Falls back to the leader only when there is no agent; an agent whose object has no
    // controller gives 0.
    const Ai* ai = a ? a->gameObject().getComponent<Ai>() : controller();
    return ai ? ai->crowd : 0;
}

Log& States::log() const {
    return npc->scene().context().log;
}

Random& States::random() const {
    return npc->scene().context().random;
}

float States::deltaTime() const {
    return npc->scene().time().deltaTime;
}

Vec3 States::here() const {
    const GameObject* self = leader();
    return self ? self->transform().position() : Vec3(0.0f);
}

} // namespace throng

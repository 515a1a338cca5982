#include "platform/render/scene_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/walk.h"
#include "platform/render_model/draw_registry.h"
#include "platform/render_model/mesh_names.h"
#include "platform/render_model/renderers.h"
#include "platform/render_model/visual_effect.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"

namespace throng::render {

namespace {

constexpr Color kStone{0.62f, 0.60f, 0.56f, 1.0f};
constexpr Color kGold{1.0f, 0.80f, 0.12f, 1.0f};

glm::vec4 rgba(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

// A texture counts only through its tint, multiplied into the material's colour channel by
// channel, alpha included.
Color tinted(const Material& m) {
    Color c = m.color;
    if (m.mainTexture) {
        const Color& t = m.mainTexture->tint;
        c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
    }
    return c;
}

// atan2 to within 1e-5 radians at a fraction of the library's cost: it runs for every figure
// every frame.
float fastAtan2(float y, float x) {
    constexpr float kPi = 3.14159265f;
    const float ax = std::abs(x), ay = std::abs(y);
    const float big = std::max(ax, ay);
    // A zero vector has no direction; returning here also keeps the division below from being 0 /
    // 0.
    if (big == 0.0f) return 0.0f;
    const float t = std::min(ax, ay) / big; // 0..1
    const float t2 = t * t;
    // Minimax odd polynomial for atan on [0, 1].
    float a = ((((((-0.0040540580f * t2 + 0.0218612288f) * t2 - 0.0559098861f) * t2 + 0.0964200441f) * t2 -
                 0.1390853351f) *
                    t2 +
                0.1994653599f) *
                   t2 -
               0.3332985605f) *
                  t2 * t +
              t;
    // The polynomial covers only 0 to 45 degrees, so the other octants are mirrored onto it, in
    // this order. For y = 2, x = -1: t = 0.5 gives 0.464, the steep side makes it 1.107, negative
    // x makes it 2.034.
    if (ay > ax) a = kPi * 0.5f - a;
    if (x < 0.0f) a = kPi - a;
    return y < 0.0f ? -a : a;
}

// Expects a unit quaternion. Facing +z is 0 and facing +x is a quarter turn: w = y = 0.707 gives
// fx = 1, fz = 0, so pi / 2. Any pitch is lost, since only the ground direction is kept.
float yawOf(const Quat& q) {
    // The forward axis (+z) turned by q, on the ground.
    const float fx = 2.0f * (q.x * q.z + q.w * q.y), fz = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return fastAtan2(fx, fz);
}

float yawOf(const Transform& t) {
    return yawOf(t.rotation());
}

// World position and rotation in one walk up the parents (asking for each apart walks twice).
void worldPose(const Transform& t, Vec3& at, Quat& rotation) {
    at = t.localPosition();
    rotation = t.localRotation();
    static const Quat kNoTurn(1.0f, 0.0f, 0.0f, 0.0f);
    // Each parent turns the offset gathered so far and then adds its own position, while its
    // rotation goes on the left, because the child's turn applies first. Swapping either order
    // would misplace anything under a turned parent.
    for (const Transform* p = t.parent(); p; p = p->parent()) {
        // A body usually sits unturned at its root's origin: nothing to turn then.
        at = p->localPosition() + (at == Vec3(0.0f) ? at : p->localRotation() * at);
        rotation = rotation == kNoTurn ? p->localRotation() : p->localRotation() * rotation;
    }
}

bool contains(std::string_view name, std::string_view part) {
    auto it = std::search(name.begin(), name.end(), part.begin(), part.end(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    return it != name.end();
}

// Leans on the order of MeshKind: the house kinds must stay together from OneStorey to
// MultiStorey. A house kind added to that range also needs its height in modelHeight, or it is
// taken as 1 high.
bool isHouse(MeshKind k) {
    return k >= MeshKind::OneStorey && k <= MeshKind::MultiStorey;
}

GameObject& rootOf(const GameObject& go) {
    const Transform* t = &go.transform();
    while (t->parent()) t = t->parent();
    return t->gameObject();
}

} // namespace

// The outermost canvas on the way up decides, so a canvas nested in a screen canvas still counts
// as the screen's. With no canvas at all the answer is false, and the object is treated as
// standing in the world.
bool onScreenCanvas(const GameObject& go) {
    const GameObject* top = nullptr;
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>()) top = &t->gameObject();
    return top && !top->transform().parent();
}

namespace {

// Height of each house model in its own units, so that a house fills its footprint's height.
float modelHeight(MeshKind k) {
    switch (k) {
    case MeshKind::OneStorey:
        return 1.6f;
    case MeshKind::TwoStorey:
        return 2.6f;
    case MeshKind::ThreeStorey:
        return 3.5f;
    case MeshKind::NormalHouse:
        return 1.9f;
    case MeshKind::BoxHouse:
        return 1.5f;
    case MeshKind::MultiStorey:
        return 4.6f;
    default:
        return 1.0f;
    }
}

std::optional<MeshKind> kindByName(std::string_view name) {
    // Parts of names, tried from the top, so the order settles names that hold several:
    // "SingleBox" becomes OneStorey because "single" comes before "box".
    static const std::pair<const char*, MeshKind> kByName[] = {
        {"selection", MeshKind::Disc},    {"crown", MeshKind::Crown},       {"tripl", MeshKind::ThreeStorey},
        {"tripp", MeshKind::ThreeStorey}, {"three", MeshKind::ThreeStorey}, {"doubl", MeshKind::TwoStorey},
        {"two", MeshKind::TwoStorey},     {"single", MeshKind::OneStorey},  {"one", MeshKind::OneStorey},
        {"multi", MeshKind::MultiStorey}, {"box", MeshKind::BoxHouse},      {"normal", MeshKind::NormalHouse},
    };
    for (const auto& [part, kind] : kByName)
        if (contains(name, part)) return kind;
    return std::nullopt;
}

const GameObject* parentOf(const GameObject& go) {
    const Transform* p = go.transform().parent();
    return p ? &p->gameObject() : nullptr;
}

// Looks under the children only; the object's own renderer must not count, or no renderer asked
// about here would ever be drawn.
bool hasRendererBelow(const GameObject& go) {
    for (const Transform* child : go.transform().children())
        if (child->gameObject().getComponentInChildren<Renderer>()) return true;
    return false;
}

// Which of an object's siblings are shown, a bit each (the 65th shares the first's): what a
// house body's model follows.
std::uint64_t siblingsShown(const GameObject& go) {
    const Transform* parent = go.transform().parent();
    if (!parent) return 0;
    std::uint64_t bits = 0;
    const auto& children = parent->children();
    // The object itself has a bit too. Children 0 and 2 shown give binary 101. With xor, hiding
    // child 64 still changes the result while child 0 is shown; with a plain or it would go
    // unnoticed.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i]->gameObject().activeInHierarchy()) bits ^= std::uint64_t(1) << (i % 64);
    return bits;
}

// "Storey2" is the second storey of a stacked house; 0 when the name is no storey.
int storeyOf(std::string_view name) {
    if (!contains(name, "storey") && !contains(name, "story")) return 0;
    // The first digit from 1 to 9 anywhere in the name counts, and only that one: "Storey12" is
    // storey 1.
    for (char c : name)
        if (c >= '1' && c <= '9') return c - '0';
    return 0;
}

} // namespace

// Runs from the surest sign to the vaguest, and the first answer stands: mesh name, kind of
// renderer, the object's own name, its parent's, then its siblings'. Moving a step changes which
// model an object with mixed signs gets.
std::optional<MeshKind> meshFor(const Renderer& renderer, const GameObject& object) {
    using namespace mesh_names;
    static const std::pair<const char*, MeshKind> kNamed[] = {
        {kFigure, MeshKind::Figure},
        {kOneStorey, MeshKind::OneStorey},
        {kTwoStorey, MeshKind::TwoStorey},
        {kThreeStorey, MeshKind::ThreeStorey},
        {kNormalHouse, MeshKind::NormalHouse},
        {kBoxHouse, MeshKind::BoxHouse},
        {kMultiStorey, MeshKind::MultiStorey},
        {kSelectionGround, MeshKind::Disc},
        {kCrown, MeshKind::Crown},
        {kBlock, MeshKind::Block},
    };
    // A named mesh ends the search: the match is exact, and an unknown name gives a Block instead
    // of falling through to the guesses.
    if (!renderer.mesh.empty()) {
        for (const auto& [name, kind] : kNamed)
            if (renderer.mesh == name) return kind;
        return MeshKind::Block;
    }
    if (dynamic_cast<const SkinnedMeshRenderer*>(&renderer)) return MeshKind::Figure;
    if (contains(object.name(), "tower")) return MeshKind::Block;
    if (dynamic_cast<const SpriteRenderer*>(&renderer)) return MeshKind::Disc;
    // Holds the colour of the parts below it (a house's owner); the parts are what is seen.
    if (hasRendererBelow(object)) return std::nullopt;
    // Must come before kindByName. A numbered storey is one block of a stack, so "TwoStorey1" is a
    // Block, while "TwoStorey" has no digit and goes on to become a whole TwoStorey house.
    if (storeyOf(object.name())) return MeshKind::Block;
    if (auto k = kindByName(object.name())) return k;
    if (const GameObject* parent = parentOf(object)) {
        if (auto k = kindByName(parent->name())) return k;
        // A house body whose type is told by which of its model-less siblings is shown.
        for (const Transform* sibling : parent->transform().children()) {
            const GameObject& s = sibling->gameObject();
            // Hidden siblings say nothing, as only the shown one tells the type. That makes the
            // answer change when siblings are switched, which is why addRenderers watches
            // siblingsShown.
            if (&s == &object || !s.activeInHierarchy()) continue;
            // Tested before the renderer check below, since the storeys under a "multi" sibling
            // may have renderers and would otherwise make the loop skip it.
            if (contains(s.name(), "multi")) return std::nullopt; // its storeys are the model
            if (s.getComponentInChildren<Renderer>()) continue;
            if (auto k = kindByName(s.name())) return k;
        }
    }
    if (contains(object.name(), "house")) return MeshKind::NormalHouse;
    return MeshKind::Block;
}

float crowdScale(std::size_t crowd) {
    // Grows by a third each time the crowd doubles past ten, up to twice the size.
    if (crowd <= 10) return 1.0f;
    // A crowd of 20 gives 1.33 and 40 gives 1.66; the cap holds from 82 on. The early return also
    // keeps log2 away from zero.
    return std::min(2.0f, 1.0f + 0.33f * std::log2(float(crowd) / 10.0f));
}

void SceneView::rescan(const Scene& scene, const Look& look) {
    // A new load count means another level: everything remembered belongs to the old one.
    // Resetting lastId_ makes the loop below look at all the objects again. Leaders are looked up
    // by name only here, and hasBody is settled here too.
    if (scene.loadCount() != load_) {
        load_ = scene.loadCount();
        lastId_ = 0;
        scenery_.clear();
        worldUi_.clear();
        cameraObject_ = nullptr;
        leaders_.clear();
        for (const LeaderLook& l : look.leaders)
            if (GameObject* go = scene.find(l.name))
                leaders_.push_back(
                    {go, l.tag, go->getComponentInChildren<Renderer>() != nullptr, l.color, 1.0f});
    }
    // Objects come in creation order: only those made since the last look are new.
    const auto& objects = scene.objects();
    // Walks back from the newest object to the first one already seen, so a frame with nothing new
    // costs one comparison. This needs the ids to rise along the list.
    std::size_t first = objects.size();
    while (first > 0 && objects[first - 1]->id() > lastId_) --first;
    for (std::size_t i = first; i < objects.size(); ++i) {
        GameObject& go = *objects[i];
        // Recorded before the skips below, so that an object is looked at once whatever it turns
        // out to be. A component added to it later does not bring it back here.
        lastId_ = go.id();
        if (go.getComponent<Renderer>()) continue; // drawn through the registry
        // The first camera in creation order is kept; later ones are passed over while it is set.
        if (!cameraObject_ && go.getComponent<Camera>()) cameraObject_ = &go;
        // Shapes stand in for models only where nothing of the object's tree is drawn.
        const auto* box = go.getComponent<BoxCollider>();
        if (((box && !box->isTrigger) || go.getComponent<NavMeshObstacle>()) &&
            !rootOf(go).getComponentInChildren<Renderer>(true))
            scenery_.emplace_back(&go);
        if ((go.getComponent<Image>() || go.getComponent<Text>() || go.getComponent<MeshText>()) &&
            !onScreenCanvas(go))
            worldUi_.emplace_back(&go);
    }
}

// Only the root is compared with the leaders, so a leader must itself be a root object to pass its
// scale on to its crown and plate. The scales are this frame's once gather has set them.
float SceneView::scaleBelow(const GameObject& go) const {
    const GameObject& root = rootOf(go);
    for (const Leader& l : leaders_)
        if (l.object.get() == &root) return l.scale;
    return 1.0f;
}

// The result refers to the view's own frame, which the next call empties and fills again; copy
// what has to outlive that.
const FrameView& SceneView::gather(const Scene& scene, const Look& look) {
    const double now = scene.time().time;
    // The first call has no earlier time to compare with, and a clock that has gone back would
    // give a negative step. Both become 0, which leaves strides and flashes where they were.
    const float dt = lastTime_ < 0.0 ? 0.0f : static_cast<float>(std::max(0.0, now - lastTime_));
    lastTime_ = now;
    for (auto& list : frame_.instances) list.clear();
    frame_.rings.clear();
    frame_.plates.clear();
    frame_.labels.clear();
    frame_.effects.clear();
    frame_.focus.reset();
    frame_.ground.reset();
    frame_.camera.reset();
    ringsOnParent_.clear();
    onPlate_.clear();
    rescan(scene, look);
    // Has to follow rescan, which may have just rebuilt the list, and come before the effects and
    // plates, which read the scale through scaleBelow. A missing, hidden or untagged leader counts
    // as 1.
    for (Leader& l : leaders_) {
        const GameObject* go = l.object.get();
        l.scale =
            go && go->activeInHierarchy() && !l.tag.empty() ? crowdScale(scene.countWithTag(l.tag)) : 1.0f;
    }

    if (const PhysicsWorld* physics = scene.system<PhysicsWorld>(); physics && physics->hasMapBounds())
        frame_.ground = std::pair(physics->mapMin(), physics->mapMax());

    if (const DrawRegistry* registry = DrawRegistry::find(scene)) {
        addRenderers(registry->renderers(), registry->drawStates(), look, dt);
        for (VisualEffect* e : registry->effects()) {
            const GameObject& go = e->gameObject();
            if (go.destroyed()) continue;
            const Transform& t = go.transform();
            if (e->kind == VisualEffect::Kind::Crown) {
                // A larger crown is also lifted so that it does not sink into the head: a crowd
                // scale of 2 gives s = 2.8 and a lift of 0.84, while a scale of 1 gives no lift.
                const float s = 1.4f * scaleBelow(go);
                frame_.instances[std::size_t(MeshKind::Crown)].push_back(
                    {glm::vec4(t.position() + Vec3(0, 0.6f * (s - 1.4f), 0), yawOf(t)), glm::vec4(s, s, s, 0),
                     rgba(kGold)});
            } else {
                frame_.effects.push_back({t.position(), static_cast<float>(now - e->shownSince),
                                          e->kind == VisualEffect::Kind::Cloud});
            }
        }
    }
    for (const Ref<GameObject>& ref : scenery_)
        if (const GameObject* go = ref.get(); go && go->activeInHierarchy() && !go->destroyed())
            addCollider(*go);
    // Goes in creation order. An image has to come before the texts it holds, because it marks
    // them in onPlate_ ahead of their own turn.
    for (const Ref<GameObject>& ref : worldUi_)
        if (const GameObject* go = ref.get(); go && go->activeInHierarchy() && !go->destroyed()) addUi(*go);
    if (const GameObject* go = cameraObject_.get(); go && go->activeInHierarchy())
        if (const Camera* camera = go->getComponent<Camera>(); camera && camera->enabled())
            frame_.camera =
                CameraView{go->transform().position(), go->transform().rotation(), camera->fieldOfView};

    // Leaders with no renderer of their own get a body, larger than their members'.
    for (const Leader& leader : leaders_) {
        // These bodies have no DrawState, so their walk values stay zero: they glide with still
        // limbs and never flash.
        const GameObject* go = leader.object.get();
        if (!go || leader.hasBody || !go->activeInHierarchy()) continue;
        frame_.instances[std::size_t(MeshKind::Figure)].push_back(
            {glm::vec4(go->transform().position(), yawOf(go->transform())),
             glm::vec4(glm::vec3(look.leaderScale), 0), rgba(leader.color)});
    }
    if (!look.cameraTarget.empty())
        if (const GameObject* target = scene.find(look.cameraTarget))
            frame_.focus = target->transform().position();
    return frame_;
}

// How many renderers ahead each step of the prefetch chain runs.
constexpr std::size_t kAhead = 8;

// The two lists run side by side: states[i] is the memory of renderers[i], and must stay with it
// from frame to frame.
void SceneView::addRenderers(const std::vector<Renderer*>& renderers, std::vector<DrawState>& states,
                             const Look& look, float dt) {
    const std::size_t n = renderers.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The renderers, their objects, materials and parents lie all over the heap, cold
        // after the game's step: ask for each a few steps before it is read, each step one
        // pointer further along.
        if (i + 3 * kAhead < n) {
            // Followed for renderer 24: its own memory is asked for at i = 0, its object,
            // transform and material at i = 8, its parent at i = 16, and it is drawn at i = 24.
            // These are only hints and change no result; the bounds checks matter because the
            // later steps really read the pointers.
            __builtin_prefetch(renderers[i + 3 * kAhead]);
            __builtin_prefetch(&states[i + 3 * kAhead]);
        }
        if (i + 2 * kAhead < n) {
            const Renderer* next = renderers[i + 2 * kAhead];
            __builtin_prefetch(&next->gameObject());
            __builtin_prefetch(&next->gameObject().transform());
            __builtin_prefetch(&next->material());
        }
        if (i + kAhead < n)
            if (const Transform* parent = renderers[i + kAhead]->gameObject().transform().parent())
                __builtin_prefetch(parent);
        Renderer* r = renderers[i];
        GameObject& go = r->gameObject();
        if (go.destroyed()) continue;
        DrawState& state = states[i];
        // Guessing a model means casts and name searches, so it is done once and kept. Only a
        // guess that may have come from the siblings is made again, when the set of shown ones
        // changes.
        if (state.model == DrawState::kUnresolved ||
            (state.modelFollowsSiblings && state.siblingsShown != siblingsShown(go))) {
            state.siblingsShown = siblingsShown(go);
            const std::optional<MeshKind> kind = meshFor(*r, go);
            // The answer "nothing to draw" is kept as well, so a renderer that only holds a colour
            // is not guessed anew each frame.
            state.model = kind ? static_cast<std::int8_t>(*kind) : DrawState::kNothing;
            state.modelFollowsSiblings =
                r->mesh.empty() && !dynamic_cast<const SkinnedMeshRenderer*>(r) && parentOf(go) != nullptr;
            const GameObject& root = rootOf(go);
            // Either the object or its root may carry the leader's name, so a body nested under
            // the leader is drawn at leader size too.
            state.leader = std::any_of(look.leaders.begin(), look.leaders.end(), [&](const LeaderLook& l) {
                return l.name == root.name() || l.name == go.name();
            });
        }
        if (state.model == DrawState::kNothing) continue;
        addRenderer(*r, state, static_cast<MeshKind>(state.model), dt);
    }
}

void SceneView::addRenderer(Renderer& r, DrawState& state, MeshKind kind, float dt) {
    const GameObject& go = r.gameObject();
    const Transform& t = go.transform();
    Vec3 at;
    Quat rotation;
    worldPose(t, at, rotation);
    const float yaw = yawOf(rotation);
    // A colour change (a member won over) flashes before it settles.
    const Color color = tinted(r.material());
    // Without the seen test, each new object would flash, since its state holds no real earlier
    // colour yet. This must run before walk::advance or the line further down sets seen. Alpha is
    // not compared, so fading starts no flash. With dt = 0.07 a flash loses 0.2 a frame and is
    // gone after five.
    if (state.seen && (color.r != state.color.r || color.g != state.color.g || color.b != state.color.b))
        state.flash = 1.0f;
    else
        state.flash = std::max(0.0f, state.flash - dt / walk::kFlashSeconds);
    state.color = color;
    // Figures leave early: their size comes from being a leader or not, so a crowd skips the
    // collider lookups below. walk::advance sets seen for them.
    if (kind == MeshKind::Figure) {
        walk::advance(state, at, yaw, dt);
        const float s = state.leader ? 1.4f : 1.0f;
        frame_.instances[std::size_t(kind)].push_back(
            {glm::vec4(at, yaw), glm::vec4(s, s, s, state.flash), rgba(color),
             glm::vec4(state.speed, state.phase, state.lean, r.lowDetail ? 1.0f : 0.0f)});
        return;
    }
    state.seen = true;
    Vec3 scale(1.0f);
    const auto* box = go.getComponentInParent<BoxCollider>();
    // The collider on the object or above it gives the size of the whole house; 4 by 3 by 4 stands
    // in when there is none. The base is the middle of the collider's underside, or the ground at
    // y = 0 without one.
    const Vec3 footprint = box ? box->size : Vec3(4.0f, 3.0f, 4.0f);
    const Vec3 base =
        box ? box->gameObject().transform().position() + box->center - Vec3(0, footprint.y * 0.5f, 0)
            : Vec3(at.x, 0.0f, at.z);
    if (isHouse(kind)) {
        // The models are taller than 1, so the height is divided out: a collider 3 high scales
        // OneStorey by 3 / 1.6 = 1.875, and its top meets the collider's.
        scale = Vec3(footprint.x, footprint.y / modelHeight(kind), footprint.z);
        at = base;
    } else if (kind == MeshKind::Disc) {
        // A sphere outranks a box, and a box outranks the default. A 4 by 4 box gives 0.75 * 4 =
        // 3, the same as the default.
        float radius = 3.0f;
        if (box) radius = 0.75f * std::max(box->size.x, box->size.z);
        if (const auto* sphere = go.getComponentInParent<SphereCollider>()) radius = sphere->radius;
        scale = Vec3(radius, 1.0f, radius);
    } else if (kind == MeshKind::Crown) {
        scale = Vec3(1.4f);
    } else if (const int storey = storeyOf(go.name())) {
        // Stacked storeys, a little narrower each; a "b" storey is a smaller wing beside it.
        const float h = footprint.y / 3.0f;
        const bool wing = contains(go.name(), "b");
        const float narrow = std::pow(0.88f, float(storey - 1)) * (wing ? 0.55f : 1.0f);
        scale = Vec3(footprint.x * narrow, h * (wing ? 1.2f : 1.0f), footprint.z * narrow);
        at = base + Vec3(wing ? footprint.x * 0.3f : 0.0f, h * (float(storey) - 0.5f), 0.0f);
    } else if (contains(go.name(), "tower")) {
        // A thin post near one corner, 3 units taller than the house: over a 4 by 3 by 4 footprint
        // it is 6 high, centred at y = 3, and 1.4 out along x and z.
        scale = Vec3(0.7f, footprint.y + 3.0f, 0.7f);
        at = base + Vec3(footprint.x * 0.35f, scale.y * 0.5f, footprint.z * 0.35f);
    } else if (box) {
        scale = box->size;
        at = box->gameObject().transform().position() + box->center;
    } else {
        // Without a collider the unit cube is raised by half its height, so that it stands on the
        // object's origin.
        at.y += 0.5f;
    }
    frame_.instances[std::size_t(kind)].push_back(
        {glm::vec4(at, yaw), glm::vec4(scale, state.flash), rgba(color)});
}

// A solid box is drawn as it is. An object whose box is only a trigger falls through to its
// obstacle, if it has one. Both are drawn unturned.
void SceneView::addCollider(const GameObject& go) {
    const Vec3 p = go.transform().position();
    if (const auto* box = go.getComponent<BoxCollider>(); box && !box->isTrigger) {
        frame_.instances[std::size_t(MeshKind::Block)].push_back(
            {glm::vec4(p + box->center, 0), glm::vec4(box->size, 0), rgba(kStone)});
    } else if (const auto* obstacle = go.getComponent<NavMeshObstacle>()) {
        // An obstacle gives a radius but no height here, so it becomes a square block 1.5 high,
        // raised by 0.75 to rest on its centre.
        const float d = obstacle->radius * 2.0f;
        frame_.instances[std::size_t(MeshKind::Block)].push_back(
            {glm::vec4(p + obstacle->center + Vec3(0, 0.75f, 0), 0), glm::vec4(d, 1.5f, d, 0), rgba(kStone)});
    }
}

namespace {

// The text an object shows, from a screen text or a world text label.
const std::string* shownText(const GameObject& go, Color& color) {
    // A Text that is disabled or empty lets a MeshText on the same object speak instead. The
    // colour is written only when a text is returned, and the pointer leads into the component, so
    // callers copy the string.
    if (const auto* t = go.getComponent<Text>(); t && t->enabled() && !t->text.empty()) {
        color = t->color;
        return &t->text;
    }
    if (const auto* m = go.getComponent<MeshText>(); m && m->enabled() && !m->text.empty()) {
        color = m->color;
        return &m->text;
    }
    return nullptr;
}

} // namespace

void SceneView::addUi(const GameObject& go) {
    // Asked again each frame although rescan asked once: an object moved under a screen canvas
    // since then drops out here.
    if (onScreenCanvas(go)) return; // drawn by the HUD
    if (onPlate_.count(go.id())) return;
    const Vec3 p = go.transform().position();
    if (const auto* image = go.getComponent<Image>(); image && image->enabled()) {
        // An image with texts on it is a plate; alone it is a ring filled clockwise.
        std::string text;
        Color ink;
        // Only direct children count as texts on the plate. Their ink is read but not used, as the
        // plate carries the image's colour alone. Texts "Red" and "12" become "Red 12".
        for (const Transform* child : go.transform().children()) {
            const GameObject& c = child->gameObject();
            if (!c.activeInHierarchy()) continue;
            if (const std::string* t = shownText(c, ink)) {
                if (!text.empty()) text += ' ';
                text += *t;
                onPlate_[c.id()] = true;
            }
        }
        if (!text.empty()) {
            frame_.plates.push_back({p, image->color, std::move(text), scaleBelow(go)});
            return;
        }
        const GameObject* parent = parentOf(go);
        const std::uint64_t key = parent ? parent->id() : go.id();
        // The count starts at 0 for each parent and is read before it grows, so images under one
        // parent get 0, 1, 2 in creation order. An image without a parent counts under its own id,
        // which puts its child images inside it.
        const int nesting = ringsOnParent_[key]++;
        frame_.rings.push_back({p, image->fillAmount(), image->color, nesting});
        return;
    }
    Color color;
    // Also reached by an object whose image is disabled, so its text can still show as a label.
    if (const std::string* t = shownText(go, color)) frame_.labels.push_back({p, *t, color});
}

} // namespace throng::render

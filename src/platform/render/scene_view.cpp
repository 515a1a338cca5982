#include "platform/render/scene_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render_model/mesh_names.h"
#include "platform/render_model/renderers.h"
#include "platform/ui/ui.h"

namespace throng::render {

namespace {

constexpr Color kStone{0.62f, 0.60f, 0.56f, 1.0f};
constexpr Color kGold{1.0f, 0.80f, 0.12f, 1.0f};

glm::vec4 rgba(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

Color tinted(const Material& m) {
    Color c = m.color;
    if (m.mainTexture) {
        const Color& t = m.mainTexture->tint;
        c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
    }
    return c;
}

float yawOf(const Transform& t) {
    const Vec3 f = t.forward();
    return std::atan2(f.x, f.z);
}

bool contains(std::string_view name, std::string_view part) {
    auto it = std::search(name.begin(), name.end(), part.begin(), part.end(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    return it != name.end();
}

bool isHouse(MeshKind k) {
    return k >= MeshKind::OneStorey && k <= MeshKind::MultiStorey;
}

GameObject& rootOf(const GameObject& go) {
    const Transform* t = &go.transform();
    while (t->parent()) t = t->parent();
    return t->gameObject();
}

} // namespace

bool onScreenCanvas(const GameObject& go) {
    const GameObject* top = nullptr;
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>()) top = &t->gameObject();
    return top && !top->transform().parent();
}

MeshKind meshFor(const Renderer& renderer, const GameObject& object) {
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
    if (!renderer.mesh.empty()) {
        for (const auto& [name, kind] : kNamed)
            if (renderer.mesh == name) return kind;
        return MeshKind::Block;
    }
    if (dynamic_cast<const SkinnedMeshRenderer*>(&renderer)) return MeshKind::Figure;
    if (dynamic_cast<const SpriteRenderer*>(&renderer)) return MeshKind::Disc;
    // A mesh renderer with no mesh name: go by the object's name, then its parent's.
    static const std::pair<const char*, MeshKind> kByName[] = {
        {"selection", MeshKind::Disc},    {"crown", MeshKind::Crown},       {"tripp", MeshKind::ThreeStorey},
        {"three", MeshKind::ThreeStorey}, {"doubl", MeshKind::TwoStorey},   {"two", MeshKind::TwoStorey},
        {"single", MeshKind::OneStorey},  {"one", MeshKind::OneStorey},     {"multi", MeshKind::MultiStorey},
        {"box", MeshKind::BoxHouse},      {"house", MeshKind::NormalHouse},
    };
    for (const GameObject* go = &object; go;
         go = go->transform().parent() ? &go->transform().parent()->gameObject() : nullptr) {
        for (const auto& [part, kind] : kByName)
            if (contains(go->name(), part)) return kind;
        if (go != &object) break; // the object and its parent only
    }
    return MeshKind::Block;
}

const FrameView& SceneView::gather(const Scene& scene, const Look& look) {
    const double now = scene.time().time;
    for (auto& list : frame_.instances) list.clear();
    frame_.rings.clear();
    frame_.labels.clear();
    frame_.effects.clear();
    frame_.plates.clear();
    frame_.focus.reset();
    frame_.ground.reset();
    ringsOnParent_.clear();
    seen_.clear();
    if (leaderByName_.size() != look.leaders.size()) {
        leaderByName_.clear();
        for (std::size_t i = 0; i < look.leaders.size(); ++i) leaderByName_[look.leaders[i].name] = i;
    }

    if (const PhysicsWorld* physics = scene.system<PhysicsWorld>(); physics && physics->hasMapBounds())
        frame_.ground = std::pair(physics->mapMin(), physics->mapMax());

    for (const auto& owned : scene.objects()) {
        const GameObject& go = *owned;
        if (!go.activeInHierarchy() || go.destroyed()) continue;
        bool drawn = false;
        for (const auto& c : go.components()) {
            if (!c->enabled()) continue;
            if (const auto* r = dynamic_cast<const Renderer*>(c.get())) {
                const GameObject& root = rootOf(go);
                const bool leader = leaderByName_.count(root.name()) || leaderByName_.count(go.name());
                addRenderer(*r, go, leader ? look.leaderScale : 1.0f);
                drawn = true;
            }
        }
        if (drawn) continue;
        if (go.getComponent<Collider>() || go.getComponent<NavMeshObstacle>()) addCollider(go);
        if (go.getComponent<Image>() || go.getComponent<Text>()) addUi(go);
        const std::string& name = go.name();
        if (name == mesh_names::kCrown) {
            const Vec3 p = go.transform().position();
            frame_.instances[std::size_t(MeshKind::Crown)].push_back(
                {glm::vec4(p, yawOf(go.transform())), glm::vec4(1.4f, 1.4f, 1.4f, 0), rgba(kGold)});
        }
        for (const auto& n : look.burstNames)
            if (name == n) addEffect(go, false, now);
        for (const auto& n : look.cloudNames)
            if (contains(name, n)) addEffect(go, true, now);
    }
    std::swap(shownSince_, seen_);

    // Leaders: a body when they have no renderer of their own, and a plate either way.
    for (const LeaderLook& leader : look.leaders) {
        const GameObject* go = scene.find(leader.name);
        if (!go) continue;
        const Vec3 p = go->transform().position();
        if (!go->getComponentInChildren<Renderer>())
            frame_.instances[std::size_t(MeshKind::Figure)].push_back(
                {glm::vec4(p, yawOf(go->transform())), glm::vec4(glm::vec3(look.leaderScale), 0),
                 rgba(leader.color)});
        frame_.plates.push_back({p + Vec3(0, 1.9f * look.leaderScale + 0.9f, 0), &leader,
                                 leader.tag.empty() ? 0 : scene.countWithTag(leader.tag)});
    }
    if (!look.cameraTarget.empty())
        if (const GameObject* target = scene.find(look.cameraTarget))
            frame_.focus = target->transform().position();
    return frame_;
}

void SceneView::addRenderer(const Renderer& r, const GameObject& go, float leaderScale) {
    const MeshKind kind = meshFor(r, go);
    const Transform& t = go.transform();
    Vec3 at = t.position();
    Vec3 scale(1.0f);
    const auto* box = go.getComponentInParent<BoxCollider>();
    if (kind == MeshKind::Figure) {
        scale = Vec3(leaderScale);
    } else if (isHouse(kind)) {
        const Vec3 size = box ? box->size : Vec3(4.0f, 3.0f, 4.0f);
        scale = Vec3(size.x, std::max(size.x, size.z) * 0.55f, size.z);
    } else if (kind == MeshKind::Disc) {
        float radius = 3.0f;
        if (box) radius = 0.75f * std::max(box->size.x, box->size.z);
        if (const auto* sphere = go.getComponentInParent<SphereCollider>()) radius = sphere->radius;
        scale = Vec3(radius, 1.0f, radius);
    } else if (kind == MeshKind::Crown) {
        scale = Vec3(1.4f);
    } else if (box) {
        scale = box->size;
        at = box->gameObject().transform().position() + box->center;
    } else {
        at.y += 0.5f;
    }
    frame_.instances[std::size_t(kind)].push_back(
        {glm::vec4(at, yawOf(t)), glm::vec4(scale, 0), rgba(tinted(r.material()))});
}

void SceneView::addCollider(const GameObject& go) {
    // Shapes stand in for models only where nothing of the object's tree is drawn.
    if (rootOf(go).getComponentInChildren<Renderer>()) return;
    const Vec3 p = go.transform().position();
    if (const auto* box = go.getComponent<BoxCollider>(); box && !box->isTrigger) {
        frame_.instances[std::size_t(MeshKind::Block)].push_back(
            {glm::vec4(p + box->center, 0), glm::vec4(box->size, 0), rgba(kStone)});
    } else if (const auto* obstacle = go.getComponent<NavMeshObstacle>()) {
        const float d = obstacle->radius * 2.0f;
        frame_.instances[std::size_t(MeshKind::Block)].push_back(
            {glm::vec4(p + obstacle->center + Vec3(0, 0.75f, 0), 0), glm::vec4(d, 1.5f, d, 0), rgba(kStone)});
    }
}

void SceneView::addUi(const GameObject& go) {
    if (onScreenCanvas(go)) return; // drawn by the HUD
    const Vec3 p = go.transform().position();
    if (const auto* image = go.getComponent<Image>(); image && image->enabled()) {
        const Transform* parent = go.transform().parent();
        const std::uint64_t key = parent ? parent->gameObject().id() : go.id();
        const int nesting = ringsOnParent_[key]++;
        frame_.rings.push_back({p, image->fillAmount(), image->color, nesting});
    }
    if (const auto* text = go.getComponent<Text>(); text && text->enabled() && !text->text.empty())
        frame_.labels.push_back({p, text->text, text->color});
}

void SceneView::addEffect(const GameObject& go, bool cloud, double now) {
    const auto it = shownSince_.find(go.id());
    const double since = it == shownSince_.end() ? now : it->second;
    seen_[go.id()] = since;
    frame_.effects.push_back({go.transform().position(), static_cast<float>(now - since), cloud});
}

} // namespace throng::render

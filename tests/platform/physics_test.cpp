#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/worker_pool.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace throng {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// Writes every trigger event its object receives, here and in the scene-wide journal, and can
// run a hook from inside the callback.
class Recorder : public Component {
public:
    std::vector<std::string>* journal = nullptr;
    struct Seen {
        char kind;
        const Collider* other; // for identity only: it may be gone by now
        std::string otherName;
    };
    std::vector<Seen> seen;
    std::function<void(char, Collider&)> hook;

    void onTriggerEnter(Collider& other) override { note('E', other); }
    void onTriggerStay(Collider& other) override { note('S', other); }
    void onTriggerExit(Collider& other) override { note('X', other); }

    // "E:b S:b X:b": the events so far, with the other object's name.
    std::string history() const {
        std::string out;
        for (const Seen& e : seen) {
            if (!out.empty()) out += ' ';
            out += std::string(1, e.kind) + ":" + e.otherName;
        }
        return out;
    }

private:
    void note(char kind, Collider& other) {
        seen.push_back({kind, &other, other.gameObject().name()});
        if (journal) journal->push_back(gameObject().name() + " " + kind + " " + other.gameObject().name());
        if (hook) hook(kind, other);
    }
};

struct PhysicsScene : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    PhysicsWorld& world = PhysicsWorld::of(scene);
    std::vector<std::string> journal;

    PhysicsScene() { scene.setFixedDeltaTime(kStep); } // one physics step per tick

    GameObject& object(const std::string& name, const Vec3& at, int layer = 0) {
        GameObject& go = scene.createObject(name);
        go.transform().setPosition(at);
        go.setLayer(layer);
        go.addComponent<Recorder>().journal = &journal;
        return go;
    }
    GameObject& sphere(const std::string& name, const Vec3& at, float radius = 0.5f, bool trigger = true,
                       int layer = 0) {
        GameObject& go = object(name, at, layer);
        auto& c = go.addComponent<SphereCollider>();
        c.radius = radius;
        c.isTrigger = trigger;
        scene.birth();
        return go;
    }
    GameObject& box(const std::string& name, const Vec3& at, const Vec3& size, bool trigger) {
        GameObject& go = object(name, at);
        auto& c = go.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        scene.birth();
        return go;
    }
    static Recorder& rec(GameObject& go) { return *go.getComponent<Recorder>(); }
    static std::string history(GameObject& go) { return rec(go).history(); }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) scene.tick(kStep);
    }
};

TEST_F(PhysicsScene, ApproachingSpheresEnterStayAndExitOnceOnBothSides) {
    GameObject& a = sphere("a", {0, 0, 0});
    GameObject& b = sphere("b", {3, 0, 0});
    step();
    EXPECT_EQ(history(a), "");

    b.transform().setPosition({0.8f, 0, 0});
    step(2);
    b.transform().setPosition({1.2f, 0, 0}); // surfaces 0.2 apart
    step(2);

    EXPECT_EQ(history(a), "E:b S:b X:b");
    EXPECT_EQ(history(b), "E:a S:a X:a");
    // Each side is handed the other side's collider.
    EXPECT_EQ(rec(a).seen[0].other, b.getComponent<Collider>());
    EXPECT_EQ(rec(b).seen[0].other, a.getComponent<Collider>());
    EXPECT_EQ(world.contactCount(), 0u);
}

TEST_F(PhysicsScene, DeliveryFollowsCreationOrder) {
    GameObject& a = sphere("a", {0, 0, 0});
    GameObject& b = sphere("b", {0.3f, 0, 0});
    GameObject& c = sphere("c", {0.6f, 0, 0});
    (void)a, (void)b, (void)c;
    step();
    const std::vector<std::string> expected{"a E b", "b E a", "a E c", "c E a", "b E c", "c E b"};
    EXPECT_EQ(journal, expected);
}

// Overlap of the shape kinds, with surfaces just touching counting as apart.
TEST_F(PhysicsScene, ShapePairsOverlapExactly) {
    struct Case {
        const char* what;
        std::function<void(GameObject&)> addA, addB;
        Vec3 b;
        bool touch;
    };
    auto sph = [](float r) { return [r](GameObject& g) { g.addComponent<SphereCollider>().radius = r; }; };
    auto cap = [](float r, float h) {
        return [r, h](GameObject& g) {
            auto& c = g.addComponent<CapsuleCollider>();
            c.radius = r, c.height = h;
        };
    };
    auto bx = [](Vec3 s) { return [s](GameObject& g) { g.addComponent<BoxCollider>().size = s; }; };
    const std::vector<Case> cases{
        {"sphere-sphere apart", sph(0.5f), sph(0.5f), {1.01f, 0, 0}, false},
        {"sphere-sphere touch", sph(0.5f), sph(0.5f), {0.99f, 0, 0}, true},
        {"capsule side", cap(0.5f, 2), sph(0.5f), {0.9f, 0.9f, 0}, true},
        {"above capsule", cap(0.5f, 2), sph(0.5f), {0, 1.55f, 0}, false},
        {"on capsule top", cap(0.5f, 2), sph(0.5f), {0, 1.45f, 0}, true},
        {"capsules stacked", cap(0.5f, 2), cap(0.5f, 2), {0, 2.05f, 0}, false},
        {"capsules offset", cap(0.5f, 2), cap(0.5f, 2), {0.6f, 1.5f, 0}, true},
        {"box corner far", bx({2, 2, 2}), sph(0.5f), {1.4f, 0, 1.4f}, false},
        {"box face", bx({2, 2, 2}), sph(0.5f), {1.45f, 0, 0}, true},
        {"inside box", bx({2, 2, 2}), sph(0.1f), {0.2f, 0.2f, 0.2f}, true},
        {"boxes apart", bx({2, 2, 2}), bx({2, 2, 2}), {0, 2.01f, 0}, false},
        {"boxes touch", bx({2, 2, 2}), bx({2, 2, 2}), {1.9f, 1.9f, 1.9f}, true},
        {"capsule in box", bx({2, 2, 2}), cap(0.3f, 4), {0.5f, 2.5f, 0}, true},
    };
    float x = 0;
    for (const Case& k : cases) {
        GameObject& a = object(std::string(k.what) + " a", {x, 0, 0});
        GameObject& b = object(std::string(k.what) + " b", Vec3(x, 0, 0) + k.b);
        k.addA(a);
        k.addB(b);
        a.getComponent<Collider>()->isTrigger = true;
        x += 100;
    }
    scene.birth();
    step();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        GameObject& a = *scene.objects()[2 * i];
        EXPECT_EQ(history(a).empty(), !cases[i].touch) << cases[i].what;
    }
}

TEST_F(PhysicsScene, LeavingOneOfTwoVolumesEndsOnlyThatPair) {
    world.setLayerCollision(5, 5, false); // the volumes themselves do not pair
    GameObject& round = sphere("round", {0, 0, 0}, 3.0f, true, 5);
    GameObject& square = box("square", {2, 0, 0}, {4, 4, 4}, true);
    square.setLayer(5);
    GameObject& m = sphere("m", {0, 0, 0});
    step();
    EXPECT_EQ(history(m), "E:round E:square");

    m.transform().setPosition({-2.5f, 0, 0}); // still in round, out of square
    step();
    EXPECT_EQ(history(m), "E:round E:square S:round X:square");
    EXPECT_EQ(history(square), "E:m X:m");

    m.transform().setPosition({-10, 0, 0});
    step(2);
    EXPECT_EQ(history(m), "E:round E:square S:round X:square X:round");
    EXPECT_EQ(history(round), "E:m S:m X:m");
}

TEST_F(PhysicsScene, LayerMatrixKeepsPairsApart) {
    world.setLayerCollision(8, 9, false);
    EXPECT_FALSE(world.layersCollide(9, 8));
    EXPECT_TRUE(world.layersCollide(8, 8));
    GameObject& a = sphere("a", {0, 0, 0}, 0.5f, true, 8);
    GameObject& b = sphere("b", {0.5f, 0, 0}, 0.5f, true, 9);
    GameObject& c = sphere("c", {-0.5f, 0, 0}, 0.5f, true, 8);
    step(2);
    EXPECT_EQ(history(b), "");
    EXPECT_EQ(history(a), "E:c S:c");
    EXPECT_EQ(history(c), "E:a S:a");

    world.setLayerCollision(9, 8, true);
    step();
    EXPECT_EQ(history(b), "E:a");
    // A layer change ends the pair like a separation would.
    b.setLayer(7);
    world.setLayerCollision(7, 8, false);
    step();
    EXPECT_EQ(history(b), "E:a X:a");
}

TEST_F(PhysicsScene, LeavingPlayEndsPairsOnce) {
    GameObject& hub = sphere("hub", {0, 0, 0}, 2.0f);
    GameObject& off = sphere("off", {1, 0, 0});
    GameObject& muted = sphere("muted", {-1, 0, 0});
    GameObject& doomed = sphere("doomed", {0, 0, 1});
    step();

    off.setActive(false);                              // object out of play
    muted.getComponent<Collider>()->setEnabled(false); // only the collider switched off
    scene.destroy(doomed);                             // gone at the end of the frame
    EXPECT_EQ(history(hub), "E:off E:muted E:doomed X:off X:muted");
    EXPECT_EQ(history(off), "E:hub");
    EXPECT_EQ(history(muted), "E:hub X:hub"); // its object is still in play
    step(2);
    EXPECT_EQ(history(hub), "E:off E:muted E:doomed X:off X:muted X:doomed");

    off.setActive(true);
    step();
    EXPECT_EQ(history(off), "E:hub E:hub");
    EXPECT_EQ(world.contactCount(), 1u);
}

// Stays between objects none of whose components handle them are passed by; a handler added
// to one of them, even in the middle of the step's delivery, hears the very next stay.
TEST_F(PhysicsScene, StayHandlerAddedToAQuietPairHearsTheNextStay) {
    GameObject& x = sphere("x", {-5, 0, 0});
    auto plain = [&](const std::string& name, const Vec3& at) -> GameObject& {
        GameObject& go = scene.createObject(name);
        go.transform().setPosition(at);
        go.addComponent<SphereCollider>().isTrigger = true;
        scene.birth();
        return go;
    };
    GameObject& y = plain("y", {1, 0, 0});
    GameObject& z = plain("z", {1.5f, 0, 0});
    step(3); // y and z stay in touch with nobody listening

    // x reaches both: its enter with z comes before the (y, z) stay of the same step.
    rec(x).hook = [&](char kind, Collider& other) {
        if (kind == 'E' && &other.gameObject() == &z) y.addComponent<Recorder>().journal = &journal;
    };
    x.transform().setPosition({0.8f, 0, 0});
    step();
    EXPECT_EQ(history(x), "E:y E:z");
    EXPECT_EQ(history(y), "S:z");
    step();
    EXPECT_EQ(history(y), "S:z S:x S:z");
}

TEST_F(PhysicsScene, CallbacksMayChangeTheSceneDuringDelivery) {
    GameObject& a = sphere("a", {0, 0, 0});
    GameObject& b = sphere("b", {0, 0, 0.5f});
    GameObject& v = sphere("v", {0.5f, 0, 0});
    GameObject& w = sphere("w", {50, 0, 0});
    GameObject& u = sphere("u", {50, 0, 0.5f});
    GameObject& t = sphere("t", {-50, 0, 0});
    sphere("s", {-50, 0, 0.5f});
    bool knocked = false, grown = false, muted = false;
    // a knocks v out of play as soon as they touch.
    rec(a).hook = [&](char kind, Collider& other) {
        if (kind == 'E' && &other.gameObject() == &v && !knocked) knocked = true, v.setActive(false);
    };
    // b retags a and grows a second collider of its own.
    rec(b).hook = [&](char kind, Collider& other) {
        if (kind != 'E' || grown) return;
        grown = true;
        other.gameObject().setTag("RedTeam");
        b.addComponent<CapsuleCollider>().isTrigger = true;
    };
    // w switches its own collider off; t destroys what it touches.
    rec(w).hook = [&](char kind, Collider&) {
        if (kind == 'E' && !muted) muted = true, w.getComponent<SphereCollider>()->setEnabled(false);
    };
    rec(t).hook = [&](char kind, Collider& other) {
        if (kind == 'E') scene.destroy(other.gameObject());
    };
    step();
    // (a, v) was told to a only, then ended by v leaving play; (b, v) never started.
    EXPECT_EQ(history(a), "E:b E:v X:v");
    EXPECT_EQ(history(b), "E:a");
    EXPECT_EQ(history(v), "");
    EXPECT_EQ(a.tag(), "RedTeam");
    // w heard the enter, so it hears the exit too; u never heard of w.
    EXPECT_EQ(history(w), "E:u X:u");
    EXPECT_EQ(history(u), "");
    // s was marked in t's callback: it hears nothing, t's pair ends with the frame.
    EXPECT_EQ(history(t), "E:s X:s");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "s E t"), 0); // s itself is gone now

    v.setActive(true);
    step();
    // b's new capsule makes pairs of its own: b hears v once per collider.
    EXPECT_EQ(history(v), "E:a E:b E:b");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b E v"), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b E a"), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "w E u"), 1);
    EXPECT_EQ(history(t), "E:s X:s");
}

TEST_F(PhysicsScene, CharacterControllerSlidesAlongBoxesAndStaysOnTheMap) {
    world.setMapBounds({-5, 0, -5}, {5, 0, 5});
    box("wall", {0, 1, 3}, {20, 2, 2}, false);      // z 2..4
    box("ghost", {0, 1, -2}, {20, 2, 2}, true);     // a trigger does not block
    box("awning", {3, 5, 0}, {2, 2, 20}, false);    // above the capsule
    box("thin", {-3, 1, 0}, {0.05f, 2, 20}, false); // x -3.025..-2.975
    GameObject& hero = object("hero", {0, 0, 0});
    auto& cc = hero.addComponent<CharacterController>();
    scene.birth();
    auto outside = [](const Vec3& p, const Vec3& min, const Vec3& max, float r) {
        const float dx = std::max({min.x - p.x, 0.0f, p.x - max.x});
        const float dz = std::max({min.z - p.z, 0.0f, p.z - max.z});
        return dx * dx + dz * dz >= (r - 1e-4f) * (r - 1e-4f);
    };

    for (int i = 0; i < 30; ++i) { // diagonally into the wall
        cc.move({0.1f, 0, 0.1f});
        ASSERT_TRUE(outside(hero.transform().position(), {-10, 0, 2}, {10, 2, 4}, 0.5f)) << i;
    }
    Vec3 p = hero.transform().position();
    EXPECT_NEAR(p.z, 1.5f, 1e-3f);
    EXPECT_NEAR(p.x, 3.0f, 1e-3f); // the tangential part was kept, and the awning did not stop it
    EXPECT_TRUE(cc.collidedLastMove());

    cc.move({100, 0, -100}); // far past the corner of the map
    p = hero.transform().position();
    EXPECT_NEAR(p.x, 4.5f, 1e-4f);
    EXPECT_NEAR(p.z, -4.5f, 1e-4f);

    hero.transform().setPosition({0, 0, 0});
    cc.move({-10, 0, 0}); // one long move must not tunnel through the thin wall
    p = hero.transform().position();
    EXPECT_NEAR(p.x, -2.475f, 1e-3f);
    cc.move({0.5f, 0, 0});
    EXPECT_FALSE(cc.collidedLastMove());
}

TEST_F(PhysicsScene, RigidbodyImpulsesFollowTheObjectsAxes) {
    GameObject& go = object("crate", {0, 2, 0});
    go.transform().setRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0))); // forward is +x
    auto& body = go.addComponent<Rigidbody>();
    scene.birth();
    body.addRelativeForce({0, 0, 5});
    EXPECT_NEAR(body.velocity.x, 5.0f, 1e-5f);
    EXPECT_NEAR(body.velocity.z, 0.0f, 1e-5f);
    step(60);
    EXPECT_NEAR(go.transform().position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(go.transform().position().y, 2.0f, 1e-5f);

    body.drag = 2.0f;
    body.useGravity = true;
    step(120);
    EXPECT_LT(body.velocity.x, 0.2f);
    EXPECT_EQ(go.transform().position().y, 0.0f); // fell onto the ground and stays there

    body.isKinematic = true;
    body.velocity = Vec3(0.0f);
    body.addForce({1, 0, 0});
    step();
    EXPECT_EQ(body.velocity.x, 0.0f);
}

// A crowd of spheres of mixed sizes (some spanning many cells, two the size of the map) on
// layers with a matrix, with a second clump far off whose cells share buckets with the first,
// under several cell sizes: the grid finds exactly the pairs an all-pairs check finds, in
// creation order.
TEST_F(PhysicsScene, GridFindsTheSamePairsAsAllPairs) {
    world.setLayerCollision(1, 2, false);
    world.setLayerCollision(3, 3, false);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-15, 15), small(0.2f, 0.8f), unit(0, 1);
    std::vector<SphereCollider*> all;
    for (int i = 0; i < 400; ++i) {
        const float r = (i == 0 || i == 399) ? 12.0f : (i < 6 ? 3.0f : (i % 2 ? 0.5f : small(rng)));
        GameObject& go = scene.createObject("s" + std::to_string(i));
        const Vec3 clump = i % 4 == 0 ? Vec3(517, 0, -263) : Vec3(0.0f);
        const float y = i % 2 ? 0.0f : unit(rng) * 2; // members stand on the ground
        go.transform().setPosition(clump + Vec3(coord(rng), y, coord(rng)));
        go.setLayer(static_cast<int>(rng() % 4));
        auto& c = go.addComponent<SphereCollider>();
        c.radius = r;
        c.isTrigger = unit(rng) < 0.8f;
        all.push_back(&c);
    }
    scene.birth();
    const float cellSizes[] = {1.0f, 0.6f, 2.5f, 1.0f};
    for (int round = 0; round < 4; ++round) {
        world.setGridCellSize(cellSizes[round]);
        step();
        std::set<std::pair<std::uint64_t, std::uint64_t>> expected, got;
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                const SphereCollider& a = *all[i];
                const SphereCollider& b = *all[j];
                if (!a.isTrigger && !b.isTrigger) continue;
                if (!world.layersCollide(a.gameObject().layer(), b.gameObject().layer())) continue;
                const float d = distance(a.transform().position(), b.transform().position());
                if (d < a.radius + b.radius) expected.emplace(a.gameObject().id(), b.gameObject().id());
            }
        const auto contacts = world.contacts();
        for (const auto& [a, b] : contacts) got.emplace(a->gameObject().id(), b->gameObject().id());
        EXPECT_EQ(got.size(), contacts.size()) << "a pair reported twice";
        EXPECT_TRUE(std::is_sorted(contacts.begin(), contacts.end(), [](const auto& x, const auto& y) {
            return std::pair(x.first->order(), x.second->order()) <
                   std::pair(y.first->order(), y.second->order());
        }));
        EXPECT_EQ(got, expected) << "round " << round;
        EXPECT_GT(expected.size(), 100u);
        for (SphereCollider* c : all) {
            Vec3 p = c->transform().position();
            c->transform().setPosition(p + Vec3(coord(rng), 0, coord(rng)) * 0.05f);
        }
    }
}

// Crowds of recorded spheres on the move for eight steps, with members destroyed, moved to
// no position and back, switched off and on and added between steps, the step shared over two
// or four threads (the merge cut into parts of other sizes): each step's events are those a
// list of all touching pairs gives, step against step (exits of pairs that end, enters of new
// ones, stays of the rest, pair by pair in creation order, the older side first; a destroyed
// member hears nothing).
struct SharedPhysicsScene : PhysicsScene, ::testing::WithParamInterface<int> {};

TEST_P(SharedPhysicsScene, EventsFollowTheTouchingPairsStepByStep) {
    ctx->workers = std::make_shared<WorkerPool>(GetParam());
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-40, 40), packed(-10, 10), nudge(-0.3f, 0.3f), unit(0, 1);
    std::vector<GameObject*> members;
    int made = 0;
    // Every other member in a packed crowd far off, with many times the pairs of the first.
    auto add = [&] {
        const Vec3 at = made % 2 ? Vec3(1000 + packed(rng), 0, packed(rng)) : Vec3(coord(rng), 0, coord(rng));
        GameObject& go = sphere("m" + std::to_string(made++), at, 0.5f);
        members.push_back(&go);
    };
    for (int i = 0; i < 4400; ++i) add();
    auto switchedOn = [](GameObject* go) { return go->getComponent<SphereCollider>()->enabled(); };
    // Touching now, by (older, newer) creation order, as their names.
    using Pairs = std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<std::string, std::string>>;
    auto touching = [&] {
        Pairs now;
        std::vector<GameObject*> live;
        for (GameObject* go : members)
            if (!go->destroyed() && switchedOn(go) && std::isfinite(go->transform().position().x))
                live.push_back(go);
        std::sort(live.begin(), live.end(), [](GameObject* a, GameObject* b) {
            return a->transform().position().x < b->transform().position().x;
        });
        for (std::size_t i = 0; i < live.size(); ++i)
            for (std::size_t j = i + 1; j < live.size(); ++j) {
                const Vec3 a = live[i]->transform().position(), b = live[j]->transform().position();
                if (b.x - a.x >= 1.0f) break;
                const float dx = a.x - b.x, dz = a.z - b.z;
                if (dx * dx + dz * dz >= 1.0f) continue;
                GameObject* lo = live[i]->id() < live[j]->id() ? live[i] : live[j];
                GameObject* hi = lo == live[i] ? live[j] : live[i];
                now[{lo->id(), hi->id()}] = {lo->name(), hi->name()};
            }
        return now;
    };
    step();
    Pairs before = touching();
    std::vector<GameObject*> off, lost;
    for (int round = 0; round < 8; ++round) {
        for (GameObject* go : lost) go->transform().setPosition(Vec3(coord(rng), 0, coord(rng)));
        lost.clear();
        for (GameObject* go : off) go->getComponent<SphereCollider>()->setEnabled(true);
        off.clear();
        for (GameObject* go : members)
            go->transform().setPosition(go->transform().position() + Vec3(nudge(rng), 0, nudge(rng)));
        std::set<std::string> doomed;
        for (int k = 0; k < 6; ++k) {
            GameObject* go = members[rng() % members.size()];
            if (go->destroyed() || !switchedOn(go) || std::find(lost.begin(), lost.end(), go) != lost.end())
                continue;
            const float pick = unit(rng);
            if (pick < 0.3f) {
                scene.destroy(*go);
                doomed.insert(go->name());
            } else if (pick < 0.6f) {
                go->transform().setPosition(Vec3(std::numeric_limits<float>::quiet_NaN()));
                lost.push_back(go);
            } else {
                go->getComponent<SphereCollider>()->setEnabled(false); // its pairs end at once
                off.push_back(go);
            }
        }
        add();
        std::set<std::string> offNames;
        for (GameObject* go : off) offNames.insert(go->name());
        std::erase_if(before, [&](const auto& entry) {
            return offNames.count(entry.second.first) || offNames.count(entry.second.second);
        });
        // The destroyed members are freed at the end of the tick; they touch nothing anyway.
        std::erase_if(members, [](GameObject* go) { return go->destroyed(); });
        journal.clear();
        step();
        const Pairs now = touching();
        Pairs all = before;
        all.insert(now.begin(), now.end());
        std::vector<std::string> expected;
        for (const auto& [key, names] : all) {
            const char kind = !before.count(key) ? 'E' : !now.count(key) ? 'X' : 'S';
            if (!doomed.count(names.first)) expected.push_back(names.first + " " + kind + " " + names.second);
            if (!doomed.count(names.second))
                expected.push_back(names.second + " " + kind + " " + names.first);
        }
        ASSERT_EQ(journal, expected) << "round " << round;
        EXPECT_GT(now.size(), 16000u); // the merge is shared out too
        before = now;
    }
}
INSTANTIATE_TEST_SUITE_P(Threads, SharedPhysicsScene, ::testing::Values(2, 4));

} // namespace
} // namespace throng

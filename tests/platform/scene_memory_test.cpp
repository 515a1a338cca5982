#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/slab_pool.h"
#include "platform/render_model/renderers.h"

using namespace throng;

namespace {

// Random sizes, random frees: every live block keeps its own bytes, is aligned, and a freed
// block of a class is handed out again before new memory.
TEST(SlabPool, LiveBlocksNeverOverlapAndFreedOnesComeBack) {
    SlabPool pool;
    std::mt19937 rng(7);
    struct Live {
        unsigned char* at;
        std::size_t bytes;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step) {
        if (!live.empty() && rng() % 3 == 0) {
            const std::size_t i = rng() % live.size();
            const Live gone = live[i];
            live[i] = live.back();
            live.pop_back();
            pool.release(gone.at, gone.bytes);
            // The same class gives the freed block straight back (the largest come from the heap).
            void* again = pool.allocate(gone.bytes);
            if (gone.bytes <= SlabPool::kLargest) {
                EXPECT_EQ(again, gone.at);
            }
            pool.release(again, gone.bytes);
            continue;
        }
        const std::size_t bytes =
            rng() % 7 == 0 ? 1 + rng() % 3000 : 1 + rng() % 300; // some past the largest class
        auto* at = static_cast<unsigned char*>(pool.allocate(bytes));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % SlabPool::kAlign, 0u);
        const auto fill = static_cast<unsigned char>(rng());
        std::memset(at, fill, bytes);
        live.push_back({at, bytes, fill});
    }
    for (const Live& l : live) {
        EXPECT_TRUE(std::all_of(l.at, l.at + l.bytes, [&](unsigned char b) { return b == l.fill; }));
        pool.release(l.at, l.bytes);
    }
}

TEST(SlabPool, BlocksLieInTheOrderAskedAndASmallPoolHoldsAPage) {
    SlabPool pool;
    char* a = static_cast<char*>(pool.allocate(184));
    char* b = static_cast<char*>(pool.allocate(40));
    char* c = static_cast<char*>(pool.allocate(232));
    auto rounded = [](std::size_t n) {
        return (n + SlabPool::kAlign - 1) / SlabPool::kAlign * SlabPool::kAlign;
    };
    EXPECT_EQ(b, a + rounded(184));
    EXPECT_EQ(c, b + rounded(40));
    EXPECT_LE(pool.slabBytes(), 4096u);
    for (auto [p, n] : {std::pair{a, 184}, std::pair{b, 40}, std::pair{c, 232}}) pool.release(p, n);
}

// Components of many sizes on one object, one past the pool's largest block: each is found,
// each destructor runs once, first added first, and a destroyed object's Ref stays empty when
// a new object takes its memory.
struct Tracked : Component {
    explicit Tracked(std::vector<int>* log, int id) : log(log), id(id) {}
    ~Tracked() override { log->push_back(id); }
    std::vector<int>* log;
    int id;
};
template <std::size_t N>
struct Padded : Tracked {
    using Tracked::Tracked;
    unsigned char payload[N] = {};
};

TEST(SceneMemory, ComponentsOfEverySizeLiveAndGoInOrder) {
    auto ctx = Context::inMemory();
    std::vector<int> log;
    {
        Scene scene(*ctx);
        GameObject& go = scene.createObject("Many");
        go.addComponent<Padded<8>>(&log, 0);
        go.addComponent<Padded<200>>(&log, 1);
        auto& big = go.addComponent<Padded<4000>>(&log, 2);
        go.addComponent<Padded<600>>(&log, 3);
        for (int i = 4; i < 12; ++i) go.addComponent<Tracked>(&log, i);
        big.payload[3999] = 9;
        ASSERT_EQ(go.components().size(), 12u);
        EXPECT_EQ(go.getComponent<Padded<4000>>(), &big);
        EXPECT_EQ(go.getComponent<Padded<600>>()->id, 3);
        for (std::size_t i = 0; i < go.components().size(); ++i)
            EXPECT_EQ(static_cast<Tracked*>(go.components()[i].get())->id, static_cast<int>(i));

        Ref<GameObject> gone = &go;
        const void* where = &go;
        scene.destroy(go);
        scene.tick(1.0f / 60.0f);
        EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        EXPECT_FALSE(gone);
        GameObject& next = scene.createObject("Next");
        EXPECT_EQ(static_cast<const void*>(&next), where); // the freed block is handed out first
        EXPECT_EQ(gone.get(), nullptr);                    // and the old Ref still reads empty
        next.addComponent<Tracked>(&log, 20);
    }
    EXPECT_EQ(log.back(), 20);
}

// The name index keeps a name held by one object in place and a shared name's objects in a
// list: either way find answers the first active holder in creation order.
TEST(SceneMemory, NamesSharedOrNotFindTheFirstActiveHolder) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    GameObject& a1 = scene.createObject("A");
    GameObject& b = scene.createObject("B");
    GameObject& a2 = scene.createObject("A");
    GameObject& a3 = scene.createObject("A");
    scene.birth();
    EXPECT_EQ(scene.find("A"), &a1);
    EXPECT_EQ(scene.find("B"), &b);
    a1.setActive(false);
    EXPECT_EQ(scene.find("A"), &a2);
    a2.setName("B"); // B goes from one holder to two, A from three to two
    EXPECT_EQ(scene.find("B"), &b);
    EXPECT_EQ(scene.find("A"), &a3);
    b.setName("C");
    EXPECT_EQ(scene.find("B"), &a2);
    a3.setActive(false);
    EXPECT_EQ(scene.find("A"), nullptr);
    a1.setActive(true);
    EXPECT_EQ(scene.find("A"), &a1);
    EXPECT_EQ(a2.name(), "B");
    EXPECT_EQ(b.name(), "C");
}

// A name many objects share is listed only once it is looked up: holders that came, went,
// switched off and were renamed meanwhile leave it with the answer a kept list would give.
TEST(SceneMemory, ASharedNameLookedUpLateFindsTheFirstActiveHolder) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    std::vector<GameObject*> m;
    for (int i = 0; i < 6; ++i) m.push_back(&scene.createObject("M"));
    scene.birth();
    m[0]->setName("N");
    m[1]->setActive(false);
    scene.destroy(*m[2]);
    scene.tick(1.0f / 60.0f);
    GameObject& late = scene.createObject("M");
    scene.birth();
    EXPECT_EQ(scene.find("M"), m[3]);
    m[3]->setName("N"); // both names now listed and kept
    m[1]->setActive(true);
    EXPECT_EQ(scene.find("M"), m[1]);
    EXPECT_EQ(scene.find("N"), m[0]);
    for (GameObject* go : {m[1], m[4], m[5]}) go->setActive(false);
    EXPECT_EQ(scene.find("M"), &late);
}

// Nobody has asked for the default tag's list until late: it then lists what the index would
// have, and follows every change from there on.
TEST(SceneMemory, DefaultTagListMadeLateMatchesTheIndex) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    std::vector<GameObject*> made;
    for (int i = 0; i < 6; ++i) made.push_back(&scene.createObject("o" + std::to_string(i)));
    scene.birth();
    made[1]->setTag("PlayerTeam");
    made[3]->setActive(false);
    made[4]->setTag("PlayerTeam");
    made[4]->setTag("Untagged");
    EXPECT_EQ(scene.findWithTag("Untagged"), (std::vector<GameObject*>{made[0], made[2], made[4], made[5]}));
    const std::uint64_t stamp = scene.tagVersion("Untagged");
    EXPECT_NE(stamp, 0u);
    made[3]->setActive(true);
    made[0]->setTag("RedTeam");
    EXPECT_EQ(scene.findWithTag("Untagged"), (std::vector<GameObject*>{made[2], made[3], made[4], made[5]}));
    EXPECT_NE(scene.tagVersion("Untagged"), stamp);
    scene.destroy(*made[5]);
    scene.tick(1.0f / 60.0f);
    EXPECT_EQ(scene.countWithTag("Untagged"), 3u);
    EXPECT_EQ(scene.findWithTag("PlayerTeam"), (std::vector<GameObject*>{made[1]}));
}

// Objects' alive flags are cut from blocks; a block whose objects have all gone is dropped and
// its place reused, while Refs to the old objects still read empty.
TEST(SceneMemory, RefsOfGoneObjectsStayEmptyWhenTheirFlagsBlockIsReused) {
    auto ctx = Context::inMemory();
    std::vector<Ref<GameObject>> old;
    {
        Scene scene(*ctx);
        std::vector<GameObject*> first;
        for (int i = 0; i < 5000; ++i) first.push_back(&scene.createObject("x"));
        for (GameObject* go : first) old.emplace_back(go);
        for (GameObject* go : first) scene.destroy(*go);
        scene.tick(1.0f / 60.0f);
        for (const auto& r : old) ASSERT_FALSE(r);
        std::vector<Ref<GameObject>> fresh;
        for (int i = 0; i < 9000; ++i) fresh.emplace_back(&scene.createObject("y"));
        for (const auto& r : old) ASSERT_FALSE(r);
        for (const auto& r : fresh) ASSERT_TRUE(r);
        scene.destroy(*fresh[4100]);
        scene.tick(1.0f / 60.0f);
        EXPECT_FALSE(fresh[4100]);
        EXPECT_TRUE(fresh[4099]);
        EXPECT_TRUE(fresh[4101]);
        old.push_back(fresh[0]);
    }
    for (const auto& r : old) EXPECT_FALSE(r); // the scene has gone too
}

// Children stay in the order they were attached through re-parenting and destruction.
TEST(Transform, ChildrenKeepTheirOrder) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    Transform& root = scene.createObject("Root").transform();
    Transform& other = scene.createObject("Other").transform();
    std::vector<Transform*> kids;
    for (int i = 0; i < 7; ++i)
        kids.push_back(&scene.createObject("k" + std::to_string(i), &root).transform());
    auto names = [](const Transform& t) {
        std::string out;
        for (const Transform* c : t.children()) out += c->gameObject().name() + " ";
        return out;
    };
    EXPECT_EQ(names(root), "k0 k1 k2 k3 k4 k5 k6 ");
    kids[2]->setParent(&other);
    kids[0]->setParent(&other);
    kids[2]->setParent(&root);
    EXPECT_EQ(names(root), "k1 k3 k4 k5 k6 k2 ");
    EXPECT_EQ(names(other), "k0 ");
    EXPECT_EQ(root.find("k4"), kids[4]);
    EXPECT_EQ(&kids[4]->gameObject().transform(), kids[4]);
    scene.birth();
    scene.destroy(kids[5]->gameObject());
    scene.tick(1.0f / 60.0f);
    EXPECT_EQ(names(root), "k1 k3 k4 k6 k2 ");
    EXPECT_EQ(root.children().size(), 5u);
    EXPECT_EQ(root.children()[4], kids[2]);
}

// A list's block follows its count down as well as up (to none and back): children moved out
// one by one from either end keep the others' order.
TEST(Transform, ChildrenLeavingAndComingBackKeepTheirOrder) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    Transform& root = scene.createObject("Root").transform();
    Transform& other = scene.createObject("Other").transform();
    std::vector<Transform*> kids;
    for (int i = 0; i < 9; ++i)
        kids.push_back(&scene.createObject("k" + std::to_string(i), &root).transform());
    auto names = [](const Transform& t) {
        std::string out;
        for (const Transform* c : t.children()) out += c->gameObject().name() + " ";
        return out;
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 9; ++i) kids[i % 2 ? 8 - i / 2 : i / 2]->setParent(&other);
        EXPECT_TRUE(root.children().empty());
        EXPECT_EQ(names(other), "k0 k8 k1 k7 k2 k6 k3 k5 k4 ");
        for (Transform* k : kids) k->setParent(&root);
        EXPECT_TRUE(other.children().empty());
        EXPECT_EQ(names(root), "k0 k1 k2 k3 k4 k5 k6 k7 k8 ");
    }
}

TEST(Transform, CountsChangesOfItsOwnValuesOnly) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    Transform& root = scene.createObject("Root").transform();
    Transform& child = scene.createObject("Child", &root).transform();
    const std::uint32_t made = child.changes();
    struct Case {
        const char* what;
        void (*act)(Transform& root, Transform& child);
        bool counts;
    };
    const Case cases[] = {
        {"moved", [](Transform&, Transform& c) { c.setLocalPosition(Vec3(1, 0, 3)); }, true},
        {"same position", [](Transform&, Transform& c) { c.setLocalPosition(Vec3(1, 0, 3)); }, false},
        {"zero's sign", [](Transform&, Transform& c) { c.setLocalPosition(Vec3(1, -0.0f, 3)); }, true},
        {"turned", [](Transform&, Transform& c) { c.setRotation(Quat(0, 0, 1, 0)); }, true},
        {"parent moved", [](Transform& r, Transform&) { r.setPosition(Vec3(5, 0, 0)); }, false},
        {"unparented", [](Transform&, Transform& c) { c.setParent(nullptr, false); }, true},
    };
    std::uint32_t before = made;
    for (const Case& c : cases) {
        c.act(root, child);
        EXPECT_EQ(child.changes() != before, c.counts) << c.what;
        before = child.changes();
    }
}

TEST(Renderer, AMaterialHandedOutForSharingKeepsItsValuesAndOutlivesItsGiver) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    auto& keeper = scene.createObject("Keeper").addComponent<MeshRenderer>();
    GameObject& giverObject = scene.createObject("Giver");
    auto& giver = giverObject.addComponent<MeshRenderer>();
    giver.material().color = {0.5f, 0.25f, 1, 1};
    giver.material().mainTexture = makeTexture("Team");
    keeper.setSharedMaterial(giver.sharedMaterial());
    EXPECT_EQ(keeper.material().color, (Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(keeper.material().mainTexture->name, "Team");
    keeper.material().color = {0, 1, 0, 1};
    EXPECT_EQ(giver.material().color, (Color{0, 1, 0, 1}));
    scene.destroy(giverObject);
    scene.tick(1.0f / 60.0f);
    EXPECT_EQ(keeper.material().color, (Color{0, 1, 0, 1}));
}

} // namespace

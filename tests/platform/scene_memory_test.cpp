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
    EXPECT_EQ(b, a + 192);
    EXPECT_EQ(c, b + 48);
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

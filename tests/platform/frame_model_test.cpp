#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"

using namespace throng;

namespace {

// Records every hook it sees into a shared journal, tagged with its label.
struct Probe : Component {
    std::vector<std::string>* journal = nullptr;
    std::string label;
    void note(const char* what) {
        if (journal) journal->push_back(label + ":" + what);
    }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void fixedUpdate() override { note("fixed"); }
    void lateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
};

struct SceneFixture : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    std::vector<std::string> journal;
    static constexpr float kFrame = 1.0f / 60.0f;

    Probe& probe(GameObject& go, std::string label) {
        auto& p = go.addComponent<Probe>();
        p.journal = &journal;
        p.label = std::move(label);
        return p;
    }
    std::size_t count(const std::string& entry) const {
        return static_cast<std::size_t>(std::count(journal.begin(), journal.end(), entry));
    }
};

TEST_F(SceneFixture, CreationStepsOfEveryActiveObjectRunBeforeAnyFirstFrame) {
    scene.setLevel(0, [&](Scene& s) {
        probe(s.createObject("a"), "a");
        probe(s.createObject("b"), "b");
    });
    scene.loadNow(0);
    scene.tick(kFrame);
    std::vector<std::string> head(journal.begin(), journal.begin() + 6);
    EXPECT_EQ(head,
              (std::vector<std::string>{"a:awake", "a:enable", "b:awake", "b:enable", "a:start", "b:start"}));
}

TEST_F(SceneFixture, InactiveObjectCreatesOnFirstActivationAndStartsOnce) {
    GameObject& go = scene.createObject("late");
    go.setActive(false);
    probe(go, "p");
    scene.birth();
    scene.tick(kFrame);
    EXPECT_TRUE(journal.empty());
    go.setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"p:awake", "p:enable"}));
    scene.tick(kFrame);
    go.setActive(false);
    go.setActive(true);
    scene.tick(kFrame);
    EXPECT_EQ(count("p:awake"), 1u);
    EXPECT_EQ(count("p:start"), 1u);
    EXPECT_EQ(count("p:enable"), 2u);
    EXPECT_EQ(count("p:disable"), 1u);
}

// Only started components are in the frame's lists: those that start late (activated,
// enabled, added to an object in play) must still step in the order they were added.
TEST_F(SceneFixture, LateStartersStepInTheOrderTheyWereAdded) {
    GameObject& a = scene.createObject("a");
    GameObject& b = scene.createObject("b");
    GameObject& c = scene.createObject("c");
    probe(a, "a");
    b.setActive(false);
    probe(b, "b");
    probe(c, "c");
    Probe& d = probe(c, "d");
    d.setEnabled(false);
    scene.birth();
    // Added after the others, to an object already in play: created at once, before it has a journal.
    Probe& e = a.addComponent<Probe>();
    e.journal = &journal;
    e.label = "e";
    scene.tick(kFrame);
    const auto updates = [&] {
        std::vector<std::string> seen;
        for (const std::string& entry : journal)
            if (entry.ends_with(":update")) seen.push_back(entry.substr(0, entry.find(':')));
        return seen;
    };
    EXPECT_EQ(updates(), (std::vector<std::string>{"a", "c", "e"}));
    journal.clear();
    d.setEnabled(true);
    b.setActive(true);
    scene.tick(kFrame);
    EXPECT_EQ(updates(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(count("b:start") + count("d:start"), 2u);
    journal.clear();
    scene.tick(kFrame); // nothing new to start: the pass is skipped, the steps are not
    EXPECT_EQ(updates(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(count("b:start") + count("d:start"), 0u);
}

// A first-frame step that readies other components: one added after it starts in the same
// pass, one added before it waits for the next frame's.
struct Enabler : Component {
    std::vector<Probe*> targets;
    void start() override {
        for (Probe* p : targets) p->setEnabled(true);
    }
};

TEST_F(SceneFixture, AStartThatEnablesOthersStartsThoseAfterItAtOnceAndThoseBeforeNextFrame) {
    GameObject& go = scene.createObject("go");
    Probe& before = probe(go, "before");
    auto& enabler = go.addComponent<Enabler>();
    Probe& after = probe(go, "after");
    before.setEnabled(false);
    after.setEnabled(false);
    enabler.targets = {&before, &after};
    scene.birth();
    scene.tick(kFrame);
    EXPECT_EQ(count("after:start"), 1u);
    EXPECT_EQ(count("before:start"), 0u);
    scene.tick(kFrame);
    EXPECT_EQ(count("before:start"), 1u);
    EXPECT_EQ(count("after:start"), 1u);
}

// A type whose per-frame steps the scene hands over in runs.
struct Batched : Probe {
    static void run(Scene& /*scene*/, std::span<Component* const> run) {
        auto* first = static_cast<Batched*>(run.front());
        first->journal->push_back("run of " + std::to_string(run.size()));
        for (Component* c : run)
            if (c->isActiveAndEnabled()) static_cast<Batched*>(c)->update();
    }
};

TEST_F(SceneFixture, BatchedStepsRunAsOneCallPerRunInTheListsOrder) {
    scene.batchUpdates(typeid(Batched), &Batched::run);
    const auto batched = [&](GameObject& go, std::string label) -> Batched& {
        auto& b = go.addComponent<Batched>();
        b.journal = &journal;
        b.label = std::move(label);
        return b;
    };
    GameObject& go = scene.createObject("go");
    probe(go, "a");
    batched(go, "x1");
    Batched& off = batched(go, "x2");
    batched(go, "x3");
    probe(go, "b");
    batched(go, "x4");
    scene.birth();
    scene.tick(kFrame);
    off.setEnabled(false);
    journal.clear();
    scene.tick(kFrame);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a:fixed", "x1:fixed", "x3:fixed", "b:fixed", "x4:fixed", "a:update",
                                        "run of 3", "x1:update", "x3:update", "b:update", "run of 1",
                                        "x4:update", "a:late", "x1:late", "x3:late", "b:late", "x4:late"}));
}

TEST_F(SceneFixture, DeactivationStopsStepsAndHidesFromLookups) {
    GameObject& go = scene.createObject("member");
    go.setTag("RedTeam");
    probe(go, "p");
    scene.birth();
    scene.tick(kFrame);
    ASSERT_EQ(scene.find("member"), &go);
    ASSERT_EQ(scene.countWithTag("RedTeam"), 1u);

    go.setActive(false);
    journal.clear();
    for (int i = 0; i < 5; ++i) scene.tick(kFrame);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(scene.find("member"), nullptr);
    EXPECT_EQ(scene.countWithTag("RedTeam"), 0u);

    go.setActive(true);
    EXPECT_EQ(scene.find("member"), &go);
    EXPECT_EQ(scene.countWithTag("RedTeam"), 1u);
}

TEST_F(SceneFixture, ParentDeactivationReachesChildren) {
    GameObject& parent = scene.createObject("parent");
    GameObject& child = scene.createObject("child", &parent.transform());
    probe(child, "c");
    scene.birth();
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(count("c:disable"), 1u);
    EXPECT_EQ(scene.find("child"), nullptr);
}

TEST_F(SceneFixture, PhysicsStepsFollowTheFixedRateAndTimeScale) {
    probe(scene.createObject("p"), "p");
    scene.birth();
    for (int i = 0; i < 60; ++i) scene.tick(kFrame); // one second
    EXPECT_EQ(count("p:fixed"), 50u);
    EXPECT_EQ(count("p:update"), 60u);
    scene.setTimeScale(0.5f);
    journal.clear();
    for (int i = 0; i < 60; ++i) scene.tick(kFrame);
    EXPECT_EQ(count("p:fixed"), 25u);
    EXPECT_NEAR(scene.time().time, 1.5, 1e-6);
}

TEST_F(SceneFixture, LongFrameRunsAtMostAThirdOfASecondOfPhysics) {
    probe(scene.createObject("p"), "p");
    scene.birth();
    struct Case {
        float frame;
        std::size_t steps; // 0.02 s each
        double advanced;
    };
    // A stall of five seconds, or of a minute, slows the game instead of running hundreds of
    // steps in one frame; frames that are no time at all advance nothing.
    for (const Case& c : {Case{5.0f, 16, 1.0 / 3.0}, Case{60.0f, 17, 1.0 / 3.0}, Case{0.3f, 15, 0.3},
                          Case{-1.0f, 0, 0.0}, Case{std::numeric_limits<float>::quiet_NaN(), 0, 0.0},
                          Case{std::numeric_limits<float>::infinity(), 0, 0.0}}) {
        SCOPED_TRACE(c.frame);
        journal.clear();
        const double before = scene.time().time;
        scene.tick(c.frame);
        EXPECT_EQ(count("p:fixed"), c.steps);
        EXPECT_NEAR(scene.time().time - before, c.advanced, 1e-6);
    }
}

TEST_F(SceneFixture, TagIndexKeepsCreationOrderAcrossRetagging) {
    std::vector<GameObject*> made;
    for (int i = 0; i < 5; ++i) {
        made.push_back(&scene.createObject("m" + std::to_string(i)));
        made.back()->setTag("PlayerTeam");
    }
    scene.birth();
    made[2]->setTag("RedTeam");
    made[2]->setTag("PlayerTeam");
    EXPECT_EQ(scene.findWithTag("PlayerTeam"), made);
}

TEST_F(SceneFixture, DestructionHappensAtTheEndOfTheFrameAndEmptiesReferences) {
    GameObject& go = scene.createObject("doomed");
    auto& p = probe(go, "p");
    Ref<Probe> ref(&p);
    Ref<GameObject> goRef(&go);
    scene.birth();
    scene.destroy(go);
    EXPECT_TRUE(ref);
    EXPECT_EQ(scene.find("doomed"), &go);
    scene.tick(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(scene.find("doomed"), nullptr);
}

TEST_F(SceneFixture, SceneLoadRebuildsTheLevelAndKeepsSurvivors) {
    int builds = 0;
    GameObject* survivor = nullptr;
    scene.setLevel(0, [&](Scene& s) {
        ++builds;
        s.createObject("level-object");
        if (!survivor) {
            survivor = &s.createObject("keeper");
            s.dontDestroyOnLoad(*survivor);
        }
    });
    scene.loadNow(0);
    scene.tick(kFrame);
    scene.loadScene(0);
    EXPECT_EQ(builds, 1);
    scene.tick(kFrame);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(scene.objectCount(), 2u);
    EXPECT_EQ(scene.find("keeper"), survivor);
}

// --- timed sequences -------------------------------------------------------

struct Ticker : Component {
    std::vector<std::pair<std::uint64_t, int>> marks; // (frame, step)
    float waitFor = 1.0f;
    Sequence run() {
        marks.emplace_back(time().frameCount, 0);
        co_await wait(waitFor);
        marks.emplace_back(time().frameCount, 1);
        co_await wait(waitFor);
        marks.emplace_back(time().frameCount, 2);
    }
};

TEST_F(SceneFixture, SequenceRunsItsFirstStepAtOnceAndResumesWhenTheWaitHasPassed) {
    auto& t = scene.createObject("t").addComponent<Ticker>();
    scene.birth();
    t.startSequence(t.run());
    ASSERT_EQ(t.marks.size(), 1u);
    EXPECT_EQ(t.marks[0].first, 0u);
    for (int i = 0; i < 130; ++i) scene.tick(kFrame);
    ASSERT_EQ(t.marks.size(), 3u);
    EXPECT_EQ(t.marks[1].first, 60u);
    EXPECT_EQ(t.marks[2].first, 120u);
    EXPECT_EQ(scene.sequences().running(), 0u);
}

TEST_F(SceneFixture, WaitShorterThanAFrameLastsOneFrame) {
    auto& t = scene.createObject("t").addComponent<Ticker>();
    t.waitFor = 0.0f;
    scene.birth();
    scene.tick(kFrame);
    t.startSequence(t.run());
    EXPECT_EQ(t.marks.size(), 1u); // never inside the call
    scene.tick(kFrame);
    EXPECT_EQ(t.marks.size(), 2u);
    scene.tick(kFrame);
    EXPECT_EQ(t.marks.size(), 3u);
}

TEST_F(SceneFixture, SequencesDieWithDeactivationAndStopAll) {
    auto& a = scene.createObject("a").addComponent<Ticker>();
    auto& b = scene.createObject("b").addComponent<Ticker>();
    scene.birth();
    a.startSequence(a.run());
    b.startSequence(b.run());
    b.startSequence(b.run());
    a.gameObject().setActive(false);
    b.stopAllSequences();
    EXPECT_EQ(scene.sequences().running(), 0u);
    a.gameObject().setActive(true);
    for (int i = 0; i < 200; ++i) scene.tick(kFrame);
    EXPECT_EQ(a.marks.size(), 1u);
    EXPECT_EQ(b.marks.size(), 2u);
}

// A sequence that switches its own object off mid-step must end cleanly.
struct SelfStopper : Component {
    int after = 0;
    Sequence run() {
        co_await wait(0.1f);
        gameObject().setActive(false);
        ++after;
        co_await wait(0.1f);
        ++after;
    }
};

TEST_F(SceneFixture, SequenceThatDeactivatesItsOwnObjectEnds) {
    auto& s = scene.createObject("s").addComponent<SelfStopper>();
    scene.birth();
    s.startSequence(s.run());
    for (int i = 0; i < 60; ++i) scene.tick(kFrame);
    EXPECT_EQ(s.after, 1);
    EXPECT_EQ(scene.sequences().running(), 0u);
}

// A step that starts another sequence whose first step switches the starter's object off: the
// starter is still executing, so its frame must live until it yields.
struct Starter : Component {
    Component* helper = nullptr;
    Sequence helperStep(GameObject& victim) {
        victim.setActive(false);
        co_await wait(0.1f);
    }
    std::vector<int> reached;
    Sequence run(GameObject& victim) {
        int local = 1;
        helper->startSequence(static_cast<Starter*>(helper)->helperStep(victim));
        local += 1; // still inside this frame, after it was stopped
        reached.push_back(local);
        co_await wait(0.1f);
        reached.push_back(3);
    }
};

TEST_F(SceneFixture, SequenceStoppedByOneItStartedLivesUntilItYields) {
    auto& outer = scene.createObject("outer").addComponent<Starter>();
    auto& inner = scene.createObject("inner").addComponent<Starter>();
    outer.helper = &inner;
    scene.birth();
    outer.startSequence(outer.run(outer.gameObject()));
    EXPECT_EQ(outer.reached, (std::vector<int>{2}));
    EXPECT_EQ(scene.sequences().running(), 1u); // only the helper's
    for (int i = 0; i < 30; ++i) scene.tick(kFrame);
    EXPECT_EQ(outer.reached, (std::vector<int>{2})); // stopped: never resumed
    EXPECT_EQ(scene.sequences().running(), 0u);

    // The same from a resumed step, two levels deep, both stopped at once.
    outer.gameObject().setActive(true);
    inner.helper = &outer;
    struct Deep : Component {
        Starter* a = nullptr;
        Sequence run() {
            co_await wait(0.05f);
            a->startSequence(a->run(gameObject())); // a's helper switches this object off
            co_await wait(0.05f);
        }
    };
    auto& deep = scene.createObject("deep").addComponent<Deep>();
    deep.a = &inner;
    scene.birth();
    deep.startSequence(deep.run());
    for (int i = 0; i < 30; ++i) scene.tick(kFrame);
    EXPECT_FALSE(deep.gameObject().activeSelf());
    EXPECT_EQ(inner.reached, (std::vector<int>{2, 3}));
    EXPECT_EQ(scene.sequences().running(), 0u);
}

// Made during a physics step: an object waiting for its creation steps, then a copy of a
// template. Only the copy is born by the copy.
struct CopyMaker : Component {
    std::vector<std::string>* journal = nullptr;
    Template tmpl;
    bool done = false;
    void fixedUpdate() override {
        if (done) return;
        done = true;
        auto& waiting = scene().createObject("waiting").addComponent<Probe>();
        waiting.journal = journal;
        waiting.label = "waiting";
        scene().instantiate(tmpl, Vec3(1, 0, 0), Quat(1, 0, 0, 0));
        journal->push_back("copy made");
    }
};

TEST_F(SceneFixture, InstantiateBirthsOnlyTheCopyAndItsChildren) {
    auto& maker = scene.createObject("maker").addComponent<CopyMaker>();
    maker.journal = &journal;
    maker.tmpl = {"Member", [this](Scene& s) -> GameObject& {
                      GameObject& root = s.createObject("copy");
                      probe(root, "copy");
                      probe(s.createObject("child", &root.transform()), "child");
                      return root;
                  }};
    scene.birth();
    scene.tick(kFrame);
    scene.tick(kFrame); // the second frame has the first physics step
    const auto at = [&](const std::string& e) { return std::find(journal.begin(), journal.end(), e); };
    ASSERT_NE(at("copy made"), journal.end());
    EXPECT_LT(at("copy:awake"), at("copy made"));
    EXPECT_LT(at("child:awake"), at("copy made"));
    EXPECT_EQ(count("waiting:awake"), 0u); // not born early
    EXPECT_NE(scene.find("copy"), nullptr);
    EXPECT_EQ(scene.find("waiting"), nullptr);
    scene.tick(kFrame); // its birth point: the start of the next frame
    EXPECT_EQ(count("waiting:awake"), 1u);
    EXPECT_LT(at("waiting:awake"), at("waiting:start"));
}

// --- the order of one frame ------------------------------------------------

struct Phases : Component {
    std::vector<std::string>* journal = nullptr;
    std::string label;
    bool perFrame = false; // also note the steps that run every frame
    void note(const char* what) {
        if (journal) journal->push_back(label + ":" + what);
    }
    void awake() override { note("awake"); }
    void start() override { note("start"); }
    void fixedUpdate() override {
        if (perFrame) note("fixed");
    }
    void update() override {
        if (perFrame) note("update");
    }
    void lateUpdate() override {
        if (perFrame) note("late");
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
};

struct PhaseSystem : SceneSystem {
    std::vector<std::string>* journal = nullptr;
    void physicsStep(float) override { journal->push_back("systems:physics"); }
    void frameStep(float) override { journal->push_back("systems:frame"); }
};

// Makes objects in its per-frame step and destroys one from a timed sequence.
struct Driver : Component {
    std::vector<std::string>* journal = nullptr;
    Template copy;
    GameObject* victim = nullptr;
    bool armed = false;
    void update() override {
        if (!armed) return;
        armed = false;
        journal->push_back("driver:update");
        auto& made = scene().createObject("made").addComponent<Phases>();
        made.journal = journal;
        made.label = "made";
        scene().instantiate(copy, Vec3(0.0f), Quat(1, 0, 0, 0));
        journal->push_back("driver:made both");
    }
    Sequence destroyLater() {
        co_await wait(0.0f);
        journal->push_back("sequence:resumed");
        scene().destroy(*victim);
        journal->push_back("sequence:destroy asked");
    }
};

TEST_F(SceneFixture, OneFrameRunsItsPhasesInOrder) {
    auto phases = [&](GameObject& go, std::string label, bool perFrame = false) -> Phases& {
        auto& p = go.addComponent<Phases>();
        p.journal = &journal;
        p.label = std::move(label);
        p.perFrame = perFrame;
        return p;
    };
    scene.addSystem<PhaseSystem>().journal = &journal;
    phases(scene.createObject("steady"), "steady", true);
    GameObject& doomed = scene.createObject("doomed");
    phases(doomed, "doomed");
    auto& driver = scene.createObject("driver").addComponent<Driver>();
    driver.journal = &journal;
    driver.victim = &doomed;
    driver.copy = {"Copy", [&](Scene& s) -> GameObject& {
                       GameObject& root = s.createObject("copy");
                       phases(root, "copy");
                       return root;
                   }};
    scene.birth();
    scene.tick(kFrame); // 1/60 s: first-frame steps, no physics step yet

    // Set up between frames: a fresh object, a sequence due next frame, the driver armed.
    phases(scene.createObject("fresh"), "fresh");
    driver.startSequence(driver.destroyLater());
    driver.armed = true;
    journal.clear();
    scene.tick(kFrame); // 2/60 s: exactly one physics step falls in this frame

    EXPECT_EQ(journal, (std::vector<std::string>{
                           "fresh:awake",     // creation steps of what was made between frames
                           "fresh:start",     // first-frame steps
                           "steady:fixed",    // physics: components' steps,
                           "systems:physics", // then the systems
                           "steady:update",   // per-frame steps
                           "driver:update",
                           "copy:awake",       // a copy is born inside instantiate,
                           "driver:made both", // a plain new object is not
                           "systems:frame",    // the systems' frame step
                           "sequence:resumed", // timed sequences
                           "sequence:destroy asked",
                           "steady:late",    // after-frame steps
                           "doomed:disable", // destruction, at the very end
                           "doomed:destroy",
                       }));

    journal.clear();
    scene.tick(kFrame); // what was made during the last frame's per-frame step starts now
    ASSERT_GE(journal.size(), 3u);
    const std::vector<std::string> head(journal.begin(), journal.begin() + 3);
    EXPECT_EQ(head, (std::vector<std::string>{"made:awake", "made:start", "copy:start"}));
    EXPECT_EQ(scene.find("doomed"), nullptr);
}

} // namespace

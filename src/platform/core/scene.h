#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/slab_pool.h"
#include "platform/core/system.h"
#include "platform/core/template.h"
#include "platform/core/time.h"
#include "platform/seq/scheduler.h"

namespace throng {

struct Context;

struct StringHash {
    using is_transparent = void;
    // noexcept: the index then keeps no hash beside each entry (names are many and short).
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using ObjectIndex = std::unordered_map<std::string, IndexedObjects, StringHash, std::equal_to<>>;
// Names are many (a crowd's formation slots are numbered): their entries come from the scene's pool.
using NameIndex = std::unordered_map<std::string, NamedObjects, StringHash, std::equal_to<>,
                                     PoolAllocator<std::pair<const std::string, NamedObjects>>>;

// One level's objects and the frame loop that drives their components.
//
// A frame (tick):
//   1. first-frame steps of enabled components that have not had one;
//   2. fixed physics steps: components' physics steps, then the systems (bodies, agents,
//      trigger pairs); a frame advances game time by at most maximumDeltaTime, which caps
//      the steps one frame can run;
//   3. per-frame steps;  then the systems' frame steps;
//   4. timed sequences whose wait has passed, in start order;
//   5. after-frame steps;
//   6. destruction of marked objects, then a requested scene load.
class Scene {
public:
    using LevelBuilder = std::function<void(Scene&)>;

    explicit Scene(Context& context);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Context& context() const { return *context_; }
    const Time& time() const { return time_; }
    void setTimeScale(float s) { time_.timeScale = s; }
    void setFixedDeltaTime(float dt) { time_.fixedDeltaTime = dt; }
    void setMaximumDeltaTime(float dt) { time_.maximumDeltaTime = dt; }

    // Objects made here run their creation steps at the next birth point: the end of a level
    // build or the start of the next frame; those made by a copy's own creation steps are born
    // with the copy.
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // Builds a copy of the template at a world position, a root unless parent is given,
    // and runs the creation steps of the copy (and of whatever those steps make) at once;
    // other objects still waiting for their creation steps are left waiting.
    GameObject& instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
    // Marks the object and its children for destruction at the end of the frame.
    void destroy(GameObject& object);
    void dontDestroyOnLoad(GameObject& object);

    // First active object with the name, or null.
    GameObject* find(std::string_view name) const;
    // Every active object with the tag, in creation order. The reference stays valid until
    // the next change of any object's tag, activation or existence.
    const std::vector<GameObject*>& findWithTag(std::string_view tag) const;
    std::size_t countWithTag(std::string_view tag) const { return findWithTag(tag).size(); }
    // Changes whenever the list findWithTag gives for the tag changes (never 0 once the tag has
    // been used): what was worked out from the list still holds while it reads the same.
    std::uint64_t tagVersion(std::string_view tag) const;
    // A tag's entry in the index, for a caller that reads the same tag every frame: found by
    // name once, then read through the two below without a lookup. Null while no object has
    // carried the tag (ask again later); an entry once given stays for the scene's life (tags are
    // never dropped), and its first is the tag.
    const IndexEntry* tagEntry(std::string_view tag) const;
    const std::vector<GameObject*>& findWithTag(const IndexEntry& tag) const {
        if (&tag == untagged_) listUntagged();
        return tag.second.objects;
    }
    std::uint64_t tagVersion(const IndexEntry& tag) const {
        findWithTag(tag); // the default tag's list is made on the first question
        return tag.second.version;
    }
    // Counts calls that renamed an object, so that what was worked out from names can be kept.
    std::uint64_t renames() const { return renames_; }

    // Levels by build index. loadScene asks for a load at the end of the frame; loadNow builds
    // at once (used to start the game and by tests).
    void setLevel(int buildIndex, LevelBuilder builder);
    void loadScene(int buildIndex);
    void loadNow(int buildIndex);
    int loadedLevel() const { return loadedLevel_; }
    std::uint64_t loadCount() const { return loadCount_; }

    void tick(float frameDt);
    // Runs pending creation steps now (what a level build does when it finishes).
    void birth();

    template <class T, class... Args>
    T& addSystem(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        systems_.push_back({std::type_index(typeid(T)), std::move(owned)});
        sortSystems();
        return ref;
    }
    template <class T>
    T* system() const {
        for (const auto& s : systems_)
            if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.system.get());
        return nullptr;
    }

    // One call for each run of started components of exactly `type` that follow one another in
    // the per-frame list, in place of their per-frame steps one by one. The batch does for each
    // component in play (enabled, its object active) what its per-frame step would; it may do
    // them in any order, or share them among the workers, so it is only for a step that writes
    // nothing but its own component and reads nothing another of the run writes. The type's
    // per-frame step is its own (never the base's empty one) and adds no component. Components
    // started before the batch was named keep being called one by one.
    using UpdateBatch = void (*)(Scene& scene, std::span<Component* const> run);
    void batchUpdates(const std::type_info& type, UpdateBatch batch);

    SequenceScheduler& sequences() { return sequences_; }
    std::size_t objectCount() const { return objects_.size(); }
    // Components added so far: tells whether what was learnt about objects' components still holds.
    std::uint64_t componentAdditions() const { return componentAdditions_; }
    // Components added to objects already born. An object's components, as looked up once it
    // is findable by name or tag, stay the same while this reads the same.
    std::uint64_t lateComponentAdditions() const { return lateComponentAdditions_; }
    // Objects destroyed so far: while it reads the same, a pointer to an object seen before
    // still means that object.
    std::uint64_t destroyedObjects() const { return destroyedObjects_; }
    // Every object, alive or not yet destroyed, in creation order.
    const std::vector<std::unique_ptr<GameObject, ObjectRelease>>& objects() const { return objects_; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend struct ComponentRelease;
    friend struct ObjectRelease;

    struct SystemEntry {
        std::type_index type;
        std::unique_ptr<SceneSystem> system;
    };

    void sortSystems();
    // Runs the pending creation steps of the objects made since firstId (0: of all of them).
    void birthSince(std::uint64_t firstId);
    void registerComponent(Component& c);
    void onHierarchyActiveChanged(GameObject& root);
    void applyActive(GameObject& go, bool parentActive);
    void setActiveInHierarchy(GameObject& go, bool active);
    void insertById(IndexedObjects& list, GameObject* go);
    void eraseById(IndexedObjects& list, GameObject* go);
    void insertById(NamedObjects& list, GameObject* go);
    void eraseById(NamedObjects& list, GameObject* go);
    void enterPlay(GameObject& go);
    void leavePlay(GameObject& go);
    void index(GameObject& go);
    void unindex(GameObject& go);
    void retag(GameObject& go, IndexEntry& oldTag);
    void rename(GameObject& go, NameEntry& oldName);
    // The scene's entry for a name or tag, held by one more object; a name no object holds
    // any more is dropped (tags are few and stay).
    NameEntry* holdName(std::string name);
    IndexEntry* holdTag(std::string tag);
    IndexEntry* holdUntagged();      // a new object's tag, without a lookup
    void numberTag(IndexEntry& tag); // a new tag's number, which its objects keep
    void insertTagged(IndexEntry& tag, GameObject* go);
    void eraseTagged(IndexEntry& tag, GameObject* go);
    void listUntagged() const;
    void releaseName(NameEntry* name);
    // A new object's flag, true until the object goes, by its number; flags are cut from shared
    // blocks, so an object costs no allocation of its own for it, and holds four bytes.
    std::uint32_t newAliveFlag();
    bool& aliveFlag(std::uint32_t index) {
        return aliveBlocks_[index / kAliveBlock].flags[index % kAliveBlock];
    }
    AliveToken aliveToken(std::uint32_t index) const;
    // The object goes: its flag turns false, and the block goes with its last object.
    void releaseAliveFlag(std::uint32_t index);
    void dropAliveBlock(std::uint32_t block);
    void markDestroy(GameObject& go);
    void destroyMarked();
    void unloadForLoad();
    // A component in a frame list, with its place in the order components were added.
    struct Stepper {
        std::uint64_t order : 56;
        std::uint64_t batch : 8; // 1 + its place in batches_, 0: called by itself
        Component* component;
    };
    void runStarts();
    // One frame step over its list, dropping afterwards the components whose step is the
    // base's empty one.
    void runStep(std::vector<Stepper>& list, Component::Step emptyBit, void (Component::*step)(),
                 bool batched = false);

    Context* context_;
    Time time_;
    SlabPool pool_; // objects and components: goes after everything that holds them
    SequenceScheduler sequences_;
    std::vector<std::unique_ptr<GameObject, ObjectRelease>> objects_;
    // Objects' flags, by number: block = number / kAliveBlock. A block whose objects have all
    // gone is dropped (Refs keep their own hold on it) and its place taken by the next one.
    static constexpr std::uint32_t kAliveBlock = alive_blocks::kFlags;
    struct AliveBlock {
        bool* flags = nullptr;  // the scene's hold on the block, while set
        std::uint32_t live = 0; // objects still holding a flag of it
    };
    std::vector<AliveBlock> aliveBlocks_;
    std::vector<std::uint32_t> freeAliveBlocks_;
    std::uint32_t aliveCurrent_ = 0; // the block new flags are cut from
    std::uint32_t aliveUsed_ = 0;
    // Components in the order they were added: those whose first-frame step is still due, and,
    // once that step has run, those whose per-frame, after-frame and physics steps have not been
    // found empty. Only a started component runs the other steps, so one that never starts (an
    // object kept inactive) costs the frame lists nothing.
    std::vector<Stepper> unstarted_, updaters_, lateUpdaters_, fixedUpdaters_;
    std::vector<Stepper> startedNow_; // the components the last first-frame pass started
    // Set whenever a component not yet started may have become ready to (added, created,
    // enabled, its object put in play): the first-frame pass is skipped while it is clear.
    bool startsDue_ = false;
    std::vector<std::pair<const std::type_info*, UpdateBatch>> batches_;
    std::vector<Component*> batchRun_; // the run a batch is given
    std::vector<GameObject*> unborn_;
    mutable NameIndex byName_; // a shared name's list is made when first looked up
    ObjectIndex byTag_;
    IndexEntry* untagged_;                // the default tag's entry
    std::vector<IndexEntry*> tagEntries_; // by tag number
    mutable bool untaggedListed_ = false; // its list has been asked for, and is kept
    std::vector<SystemEntry> systems_;
    std::unordered_map<int, LevelBuilder> levels_;
    std::uint64_t nextId_ = 1;
    std::uint64_t componentAdditions_ = 0;
    std::uint64_t lateComponentAdditions_ = 0;
    std::uint64_t destroyedObjects_ = 0;
    std::uint64_t indexChanges_ = 0;
    std::uint64_t renames_ = 0;
    double physicsAccumulator_ = 0.0;
    bool hasDestroyed_ = false;
    int pendingLoad_ = -1;
    int loadedLevel_ = -1;
    std::uint64_t loadCount_ = 0;
};

} // namespace throng

#include "platform/core/scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/core/context.h"

namespace throng {

namespace {
const std::vector<GameObject*> kNoObjects;

// A step's list drops most of its components after the first frame (those whose step is
// empty): gives back what it no longer needs, so the list stays a few pages, not many.
template <class T>
void giveBackSpare(std::vector<T>& list) {
    if (list.capacity() > 64 && list.size() < list.capacity() / 4) list.shrink_to_fit();
}

// Merges `joining` (in order) into `list` (in order), from the back, so that only the part of
// the list after the first joining place moves.
template <class T>
void joinInOrder(std::vector<T>& list, const std::vector<T>& joining) {
    if (joining.empty()) return;
    std::size_t from = list.size();
    // A little room to spare rather than double: a list that has lost its empty steps stays tight.
    const std::size_t need = list.size() + joining.size();
    if (need > list.capacity()) list.reserve(need + need / 32);
    list.resize(need);
    std::size_t to = list.size(), next = joining.size();
    while (next > 0) {
        if (from > 0 && list[from - 1].order > joining[next - 1].order)
            list[--to] = list[--from];
        else
            list[--to] = joining[--next];
    }
}
} // namespace

void Scene::insertById(IndexedObjects& indexed, GameObject* go) {
    auto& list = indexed.objects;
    auto it = std::lower_bound(list.begin(), list.end(), go->id(),
                               [](const GameObject* a, std::uint64_t id) { return a->id() < id; });
    if (it != list.end() && *it == go) return;
    list.insert(it, go);
    indexed.version = ++indexChanges_;
}

void Scene::eraseById(IndexedObjects& indexed, GameObject* go) {
    auto& list = indexed.objects;
    auto it = std::lower_bound(list.begin(), list.end(), go->id(),
                               [](const GameObject* a, std::uint64_t id) { return a->id() < id; });
    if (it == list.end() || *it != go) return;
    list.erase(it);
    indexed.version = ++indexChanges_;
}

// Names count as index changes too, so that tags' stamps read as they did.
void Scene::insertById(NamedObjects& named, GameObject* go) {
    if (!named.asked && !named.empty()) { // a second holder of a name nobody looked up
        named.forget();
        named.unlisted = 1;
    }
    if (named.unlisted) {
        ++indexChanges_;
        return;
    }
    auto it = std::lower_bound(named.begin(), named.end(), go->id(),
                               [](const GameObject* a, std::uint64_t id) { return a->id() < id; });
    if (it != named.end() && *it == go) return;
    named.insert(static_cast<std::size_t>(it - named.begin()), go);
    ++indexChanges_;
}

void Scene::eraseById(NamedObjects& named, GameObject* go) {
    if (named.unlisted) {
        ++indexChanges_;
        return;
    }
    auto it = std::lower_bound(named.begin(), named.end(), go->id(),
                               [](const GameObject* a, std::uint64_t id) { return a->id() < id; });
    if (it == named.end() || *it != go) return;
    named.erase(static_cast<std::size_t>(it - named.begin()));
    ++indexChanges_;
}

NameEntry* Scene::holdName(std::string name) {
    NameEntry& entry = *byName_.try_emplace(std::move(name)).first;
    ++entry.second.holders;
    return &entry;
}

IndexEntry* Scene::holdTag(std::string tag) {
    const auto [at, made] = byTag_.try_emplace(std::move(tag));
    IndexEntry& entry = *at;
    if (made) numberTag(entry);
    ++entry.second.holders;
    return &entry;
}

void Scene::releaseName(NameEntry* name) {
    if (--name->second.holders == 0 && name->second.empty()) byName_.erase(byName_.find(name->first));
}

std::uint32_t Scene::newAliveFlag() {
    if (aliveBlocks_.empty() || aliveUsed_ == kAliveBlock) {
        // The block done with goes once its objects have: Refs to them keep their own hold.
        if (!aliveBlocks_.empty() && aliveBlocks_[aliveCurrent_].live == 0) dropAliveBlock(aliveCurrent_);
        if (freeAliveBlocks_.empty()) {
            // An object keeps its flag's number in 24 bits.
            if ((aliveBlocks_.size() + 1) * kAliveBlock > (std::size_t{1} << 24))
                throw std::length_error("Scene: too many objects alive at once");
            aliveCurrent_ = static_cast<std::uint32_t>(aliveBlocks_.size());
            aliveBlocks_.emplace_back();
        } else {
            aliveCurrent_ = freeAliveBlocks_.back();
            freeAliveBlocks_.pop_back();
        }
        aliveBlocks_[aliveCurrent_].flags = alive_blocks::make();
        aliveUsed_ = 0;
    }
    AliveBlock& block = aliveBlocks_[aliveCurrent_];
    ++block.live;
    const std::uint32_t index = aliveCurrent_ * kAliveBlock + aliveUsed_++;
    block.flags[index % kAliveBlock] = true;
    return index;
}

AliveToken Scene::aliveToken(std::uint32_t index) const {
    return AliveToken(&aliveBlocks_[index / kAliveBlock].flags[index % kAliveBlock]);
}

void Scene::releaseAliveFlag(std::uint32_t index) {
    const std::uint32_t b = index / kAliveBlock;
    AliveBlock& block = aliveBlocks_[b];
    block.flags[index % kAliveBlock] = false;
    if (--block.live == 0 && b != aliveCurrent_) dropAliveBlock(b);
}

void Scene::dropAliveBlock(std::uint32_t b) {
    alive_blocks::release(aliveBlocks_[b].flags);
    aliveBlocks_[b].flags = nullptr;
    freeAliveBlocks_.push_back(b);
}

Scene::Scene(Context& context)
    : context_(&context), sequences_(time_),
      byName_(0, StringHash{}, std::equal_to<>{}, PoolAllocator<NameEntry>(pool_)),
      untagged_(&*byTag_.try_emplace("Untagged").first) {
    numberTag(*untagged_);
}

void Scene::numberTag(IndexEntry& tag) {
    // Objects keep their tag's number in 16 bits; tags stay for the scene's life.
    if (tagEntries_.size() > std::numeric_limits<std::uint16_t>::max()) {
        byTag_.erase(byTag_.find(tag.first));
        throw std::length_error("Scene: too many tags");
    }
    tag.second.number = static_cast<std::uint16_t>(tagEntries_.size());
    tagEntries_.push_back(&tag);
}

IndexEntry* Scene::holdUntagged() {
    ++untagged_->second.holders;
    return untagged_;
}

// Most objects keep the default tag and nothing asks for them by it: that list is made on the
// first question and kept from then on. Until then its changes still count as index changes,
// so that the other tags' stamps read as they would.
void Scene::insertTagged(IndexEntry& tag, GameObject* go) {
    if (&tag == untagged_ && !untaggedListed_)
        ++indexChanges_;
    else
        insertById(tag.second, go);
}

void Scene::eraseTagged(IndexEntry& tag, GameObject* go) {
    if (&tag == untagged_ && !untaggedListed_)
        ++indexChanges_;
    else
        eraseById(tag.second, go);
}

void Scene::listUntagged() const {
    if (untaggedListed_) return;
    untaggedListed_ = true;
    IndexedObjects& list = untagged_->second;
    list.objects.clear();
    for (const auto& go : objects_) // in creation order, so by id
        if (go->indexed_ && &go->tagEntry() == untagged_) list.objects.push_back(go.get());
    list.version = indexChanges_;
}

Scene::~Scene() {
    // Sequences first: their frames may still point at components.
    sequences_.clear();
    for (auto& go : objects_) aliveFlag(go->alive_) = false;
    objects_.clear();
    for (const AliveBlock& block : aliveBlocks_) // Refs may keep theirs
        if (block.flags) alive_blocks::release(block.flags);
}

GameObject& Scene::createObject(std::string name, Transform* parent) {
    if (nextId_ > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("Scene: more objects made than an object's id counts");
    void* block = pool_.allocate(sizeof(GameObject));
    GameObject* made = nullptr;
    try {
        made = ::new (block) GameObject(*this, nextId_, std::move(name));
    } catch (...) {
        pool_.release(block, sizeof(GameObject));
        throw;
    }
    ++nextId_;
    std::unique_ptr<GameObject, ObjectRelease> owned(made);
    // A crowd's objects number tens of thousands: growing by an eighth, not double, leaves less
    // unused in a list kept for the whole match.
    if (objects_.size() == objects_.capacity()) objects_.reserve(objects_.size() + objects_.size() / 8 + 64);
    objects_.push_back(std::move(owned));
    GameObject& go = *made;
    unborn_.push_back(&go);
    if (parent) {
        go.transform_.parent_ = parent;
        ++go.transform_.changes_;
        parent->children_.push_back(&go.transform_, pool_);
        setActiveInHierarchy(go, parent->gameObject().activeInHierarchy_);
    }
    return go;
}

GameObject& Scene::instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation,
                               Transform* parent) {
    // Only what this copy made is born here: objects waiting elsewhere in the scene keep
    // their own birth point, even when the copy is made in the middle of a physics step.
    const std::uint64_t firstId = nextId_;
    GameObject& root = tmpl.build(*this);
    if (parent) root.transform().setParent(parent, false);
    root.transform().setPosition(position);
    root.transform().setRotation(rotation);
    birthSince(firstId);
    return root;
}

void Scene::destroy(GameObject& object) {
    markDestroy(object);
}

void Scene::markDestroy(GameObject& go) {
    if (go.destroyRequested_) return;
    go.destroyRequested_ = true;
    hasDestroyed_ = true;
    for (Transform* child : go.transform_.children()) markDestroy(child->gameObject());
}

void Scene::dontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->transform_.parent()) root = &root->transform_.parent()->gameObject();
    root->keepOnLoad_ = true;
}

GameObject* Scene::find(std::string_view name) const {
    auto it = byName_.find(name);
    if (it == byName_.end()) return nullptr;
    NamedObjects& named = it->second;
    named.asked = 1;
    if (named.unlisted) {
        // Listed now, in creation order, like the default tag's list once asked for.
        named.unlisted = 0;
        for (const auto& go : objects_)
            if (go->indexed_ && go->name_ == &*it) named.insert(named.size(), go.get());
    }
    return named.empty() ? nullptr : named.front();
}

const std::vector<GameObject*>& Scene::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return kNoObjects;
    if (&*it == untagged_) listUntagged();
    return it->second.objects;
}

const IndexEntry* Scene::tagEntry(std::string_view tag) const {
    auto it = byTag_.find(tag);
    return it == byTag_.end() ? nullptr : &*it;
}

std::uint64_t Scene::tagVersion(std::string_view tag) const {
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return 0;
    if (&*it == untagged_) listUntagged();
    return it->second.version;
}

void Scene::index(GameObject& go) {
    if (go.indexed_) return;
    go.indexed_ = true;
    insertById(go.name_->second, &go);
    insertTagged(go.tagEntry(), &go);
}

void Scene::unindex(GameObject& go) {
    if (!go.indexed_) return;
    go.indexed_ = false;
    eraseById(go.name_->second, &go);
    eraseTagged(go.tagEntry(), &go);
}

void Scene::retag(GameObject& go, IndexEntry& oldTag) {
    if (!go.indexed_) return;
    eraseTagged(oldTag, &go);
    insertTagged(go.tagEntry(), &go);
}

void Scene::rename(GameObject& go, NameEntry& oldName) {
    ++renames_;
    if (!go.indexed_) return;
    eraseById(oldName.second, &go);
    insertById(go.name_->second, &go);
}

void Scene::registerComponent(Component& c) {
    ++componentAdditions_;
    // The frame lists take it when it starts.
    unstarted_.push_back({componentAdditions_, 0, &c});
    startsDue_ = true;
    GameObject& go = c.gameObject();
    c.ownerActive_ = go.activeInHierarchy_;
    if (go.born_) ++lateComponentAdditions_;
    // A component added to an object already in play is created and enabled at once.
    if (go.born_ && go.activeInHierarchy_ && !go.destroyRequested_) {
        c.awoken_ = true;
        c.awake();
        if (c.enabled_ && go.activeInHierarchy_) c.onEnable();
    }
}

void Scene::birth() {
    birthSince(0);
}

void Scene::birthSince(std::uint64_t firstId) {
    std::vector<GameObject*> batch;
    if (firstId == 0) {
        batch.swap(unborn_);
    } else {
        // Ids grow with creation, so the objects made since firstId are the tail of the list.
        auto from = std::find_if(unborn_.begin(), unborn_.end(),
                                 [firstId](const GameObject* g) { return g->id() >= firstId; });
        batch.assign(from, unborn_.end());
        unborn_.erase(from, unborn_.end());
    }
    if (batch.empty()) return;
    // Everything in the batch is findable before any creation step runs.
    for (GameObject* go : batch) {
        go->born_ = true;
        if (go->activeInHierarchy_ && !go->destroyRequested_) index(*go);
    }
    for (GameObject* go : batch) {
        if (!go->activeInHierarchy_ || go->destroyRequested_) continue;
        for (std::size_t i = 0; i < go->components_.size(); ++i) {
            Component& c = *go->components_[i];
            if (!c.awoken_) {
                c.awoken_ = true;
                startsDue_ = true;
                c.awake();
                if (!go->activeInHierarchy_) break;
                if (c.enabled_) c.onEnable();
            }
        }
    }
    // Creation steps may have made more objects.
    birthSince(firstId);
}

void Scene::onHierarchyActiveChanged(GameObject& root) {
    const Transform* parent = root.transform_.parent();
    applyActive(root, parent ? parent->gameObject().activeInHierarchy_ : true);
}

void Scene::applyActive(GameObject& go, bool parentActive) {
    const bool now = parentActive && go.activeSelf_;
    if (now != go.activeInHierarchy_) {
        setActiveInHierarchy(go, now);
        if (go.born_ && !go.destroyRequested_) {
            if (now)
                enterPlay(go);
            else
                leavePlay(go);
        }
    }
    // Children are visited through a copy: enable and disable handlers may re-parent.
    const std::vector<Transform*> children(go.transform_.children().begin(), go.transform_.children().end());
    for (Transform* child : children) applyActive(child->gameObject(), go.activeInHierarchy_);
}

void Scene::setActiveInHierarchy(GameObject& go, bool active) {
    go.activeInHierarchy_ = active;
    for (auto& c : go.components_) {
        c->ownerActive_ = active;
        if (active && !c->started_) startsDue_ = true;
    }
}

void Scene::enterPlay(GameObject& go) {
    index(go);
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
        Component& c = *go.components_[i];
        if (!go.activeInHierarchy_) break;
        if (!c.awoken_) {
            c.awoken_ = true;
            startsDue_ = true;
            c.awake();
            if (!go.activeInHierarchy_) break;
        }
        if (c.enabled_) c.onEnable();
    }
}

void Scene::leavePlay(GameObject& go) {
    unindex(go);
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
        Component& c = *go.components_[i];
        sequences_.stopAll(c);
        if (c.awoken_ && c.enabled_) c.onDisable();
        sequences_.stopAll(c); // anything the disable handler started dies too
    }
}

void Scene::destroyMarked() {
    if (!hasDestroyed_) return;
    hasDestroyed_ = false;
    std::vector<GameObject*> doomed;
    for (auto& go : objects_)
        if (go->destroyRequested_) doomed.push_back(go.get());
    for (GameObject* go : doomed) {
        if (go->born_ && go->activeInHierarchy_) leavePlay(*go);
        unindex(*go);
        for (auto& c : go->components_) {
            sequences_.stopAll(*c);
            if (c->awoken_) c->onDestroy();
        }
    }
    destroyedObjects_ += doomed.size();
    for (GameObject* go : doomed) {
        Transform* parent = go->transform_.parent_;
        if (parent && !parent->gameObject().destroyRequested_)
            parent->children_.erase(&go->transform_, pool_);
        aliveFlag(go->alive_) = false;
        for (auto& c : go->components_) c->destroyed_ = true;
    }
    for (auto* list : {&unstarted_, &updaters_, &lateUpdaters_, &fixedUpdaters_, &startedNow_})
        std::erase_if(*list, [](const Stepper& s) { return s.component->destroyed_; });
    std::erase_if(unborn_, [](GameObject* g) { return g->destroyRequested_; });
    std::erase_if(objects_, [](const auto& g) { return g->destroyRequested_; });
    // Destruction handlers may have asked for more.
    if (hasDestroyed_) destroyMarked();
}

void Scene::setLevel(int buildIndex, LevelBuilder builder) {
    levels_[buildIndex] = std::move(builder);
}

void Scene::loadScene(int buildIndex) {
    pendingLoad_ = buildIndex;
}

void Scene::unloadForLoad() {
    for (auto& go : objects_) {
        if (go->transform_.parent()) continue;
        if (!go->keepOnLoad_) markDestroy(*go);
    }
    destroyMarked();
}

void Scene::loadNow(int buildIndex) {
    auto it = levels_.find(buildIndex);
    if (it == levels_.end()) return;
    pendingLoad_ = -1;
    unloadForLoad();
    physicsAccumulator_ = 0.0;
    for (auto& s : systems_) s.system->levelLoading();
    LevelBuilder builder = it->second; // the builder may replace the level table
    builder(*this);
    loadedLevel_ = buildIndex;
    ++loadCount_;
    birth();
    // A load runs at the end of a frame: whatever the new level's creation steps destroyed
    // goes at the end of that same frame.
    destroyMarked();
}

void Scene::sortSystems() {
    std::stable_sort(systems_.begin(), systems_.end(), [](const SystemEntry& a, const SystemEntry& b) {
        return a.system->order() < b.system->order();
    });
}

void Scene::runStarts() {
    // Nothing has changed for a component not yet started since the last pass left it so.
    // What changes during the pass marks the next one due, as the pass would not look back.
    if (!startsDue_) return;
    startsDue_ = false;
    startedNow_.clear();
    // Indexed: a first-frame step may add components, which join the end of the list.
    for (std::size_t i = 0; i < unstarted_.size(); ++i) {
        Component* c = unstarted_[i].component;
        // ownerActive_ is the owner's activeInHierarchy: the owner is not read.
        if (!c || c->started_ || !c->awoken_ || !c->enabled_ || !c->ownerActive_) continue;
        c->started_ = true;
        startedNow_.push_back(unstarted_[i]);
        c->start();
    }
    if (startedNow_.empty()) return;
    std::erase_if(unstarted_, [](const Stepper& s) { return s.component->started_; });
    giveBackSpare(unstarted_);
    if (!batches_.empty())
        for (Stepper& s : startedNow_) {
            const std::type_info& type = typeid(*s.component);
            for (std::size_t b = 0; b < batches_.size(); ++b)
                if (*batches_[b].first == type) s.batch = b + 1;
        }
    // No step runs during the pass, so the started join the frame lists in their places now.
    for (auto* list : {&updaters_, &lateUpdaters_, &fixedUpdaters_}) joinInOrder(*list, startedNow_);
    // A level's first pass starts nearly everything: that much is not kept for the few later.
    startedNow_.clear();
    if (startedNow_.capacity() > 1024) startedNow_.shrink_to_fit();
}

void Scene::batchUpdates(const std::type_info& type, UpdateBatch batch) {
    for (auto& [known, call] : batches_)
        if (*known == type) {
            call = batch;
            return;
        }
    if (batches_.size() < 255) batches_.push_back({&type, batch});
}

void Scene::runStep(std::vector<Stepper>& list, Component::Step emptyBit, void (Component::*step)(),
                    bool batched) {
    bool foundEmpty = false;
    // Indexed: a step may add components, which join the lists when they start.
    constexpr std::size_t kComponentAhead = 16, kOwnerAhead = 8;
    // What a step reads, asked for ahead: the front of the component (its flags and the fields
    // a small step uses), then, once the component is in, its object's transform.
    constexpr std::size_t kComponentFront = 128;
    // A shorter list stays in the caches from one frame to the next: nothing is asked for ahead.
    constexpr std::size_t kReadAheadFrom = 1024;
    const bool readAhead = list.size() >= kReadAheadFrom;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (batched && list[i].batch != 0) {
            // The run is read from the list alone: its components are the batch's to read.
            const std::uint64_t batch = list[i].batch;
            const Stepper* from = list.data();
            std::size_t end = i + 1;
            while (end < list.size() && from[end].batch == batch) ++end;
            // Its length is known first, so the copy is a plain loop rather than a growing one
            // (the room grows in the steps a growing copy would take).
            if (batchRun_.capacity() < end - i) batchRun_.reserve(std::bit_ceil(end - i));
            batchRun_.resize(end - i);
            Component** to = batchRun_.data();
            for (std::size_t k = i; k < end; ++k) *to++ = from[k].component;
            batches_[batch - 1].second(*this, batchRun_);
            i = end - 1;
            continue;
        }
        Component* c = list[i].component;
        // The component's own flags tell whether it runs, so the objects out of play are not read.
        if (readAhead) {
            if (i + kComponentAhead < list.size()) {
                const char* ahead = reinterpret_cast<const char*>(list[i + kComponentAhead].component);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + kComponentFront - 1);
            }
            if (i + kOwnerAhead < list.size())
                if (const Component* ahead = list[i + kOwnerAhead].component)
                    prefetchLines(&ahead->owner_->transform());
        }
        if (!c || !c->started_ || !c->enabled_ || !c->ownerActive_) continue;
        (c->*step)();
        foundEmpty |= c->foundEmpty(emptyBit);
    }
    if (foundEmpty) {
        std::erase_if(list, [emptyBit](const Stepper& s) { return s.component->foundEmpty(emptyBit); });
        giveBackSpare(list);
    }
}

void Scene::tick(float frameDt) {
    birth();
    time_.frameCount++;
    // A frame time that is no time at all (negative, not finite) counts as none.
    const float dt = std::isfinite(frameDt) && frameDt > 0.0f ? frameDt : 0.0f;
    time_.unscaledDeltaTime = dt;
    time_.deltaTime = std::min(dt * time_.timeScale, time_.maximumDeltaTime);
    time_.time += time_.deltaTime;

    runStarts();

    physicsAccumulator_ += time_.deltaTime;
    const double fixed = time_.fixedDeltaTime;
    while (fixed > 0 && physicsAccumulator_ + 1e-9 >= fixed) {
        physicsAccumulator_ -= fixed;
        time_.fixedTime += fixed;
        runStep(fixedUpdaters_, Component::kFixedUpdateStep, &Component::fixedUpdate);
        for (std::size_t i = 0; i < systems_.size(); ++i)
            systems_[i].system->physicsStep(time_.fixedDeltaTime);
    }

    runStep(updaters_, Component::kUpdateStep, &Component::update, true);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->frameStep(time_.deltaTime);

    sequences_.resumeDue();

    runStep(lateUpdaters_, Component::kLateUpdateStep, &Component::lateUpdate);

    destroyMarked();
    if (pendingLoad_ >= 0) loadNow(pendingLoad_);
}

} // namespace throng

#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_list.h"
#include "platform/core/named_objects.h"
#include "platform/core/ref.h"
#include "platform/core/slab_pool.h"
#include "platform/core/transform.h"

namespace throng {

class Scene;
class GameObject;

// The objects of the scene's index under one tag, in creation order, stamped with the scene's
// count of index changes at the list's last change.
struct IndexedObjects {
    std::vector<GameObject*> objects;
    std::uint64_t version = 0;
    std::uint32_t holders = 0; // objects that carry the tag, listed or not
    std::uint16_t number = 0;  // what its objects keep of it
};
// A name or tag as the scene keeps it: objects point at the scene's one copy.
using IndexEntry = std::pair<const std::string, IndexedObjects>;
using NameEntry = std::pair<const std::string, NamedObjects>;

// One scene object: name, tag, layer, active flag, transform and its components.
// Objects are owned by their scene; create them with Scene::createObject or copy a Template.
class GameObject {
public:
    GameObject(Scene& scene, std::uint64_t id, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Scene& scene() const { return *scene_; }
    std::uint64_t id() const { return id_; } // creation order within the scene
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_->first; }
    void setName(std::string name);
    const std::string& tag() const { return tagEntry().first; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tagEntry().first == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = static_cast<std::int8_t>(layer); } // layers are 0..31

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool destroyed() const { return destroyRequested_; }
    // Its creation steps have run (or will, once it is active): it has all its first components.
    bool born() const { return born_; }
    // An object that drives a run from outside the game (a pilot, a bot) rather than being part
    // of the match: the state hash leaves it out, so runs with and without it compare equal.
    bool outsideGame() const { return outsideGame_; }
    void setOutsideGame(bool outside) { outsideGame_ = outside; }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(alignof(T) <= kPoolAlign, "components are placed in the scene's pool");
        void* block = allocateBlock(sizeof(T));
        T* made = nullptr;
        try {
            made = ::new (block) T(std::forward<Args>(args)...);
        } catch (...) {
            releaseBlock(block, sizeof(T));
            throw;
        }
        static_cast<Component*>(made)->poolUnits_ = poolUnits(sizeof(T));
        attach(OwnedComponent(made));
        return *made;
    }

    // Component lookups; each matches the type or any type derived from it.
    template <class T>
    T* getComponent() const {
        // The answers for a few types are remembered in the object itself, by type number and
        // place; an object asked about more types than that looks the rest up every time.
        const std::uint32_t type = componentTypeNumber<T>();
        const std::uint32_t key = type << 8;
        for (std::uint16_t entry : lookups_) {
            if (entry == 0) break;
            if ((entry & 0xFF00u) != key) continue;
            const std::uint32_t place = entry & 0xFFu;
            if (place == kNoPlace) return nullptr;
            Component* c = components_[place].get();
            if constexpr (std::is_base_of_v<Component, T>)
                return static_cast<T*>(c);
            else
                return dynamic_cast<T*>(c);
        }
        T* found = nullptr;
        std::uint32_t place = kNoPlace;
        for (std::size_t i = 0; i < components_.size(); ++i)
            if ((found = dynamic_cast<T*>(components_[i].get()))) {
                place = static_cast<std::uint32_t>(i);
                break;
            }
        if (type < 0x100 && components_.size() < kNoPlace) remember(static_cast<std::uint16_t>(key | place));
        return found;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its active descendants depth first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (T* t = getComponent<T>()) return t;
        for (Transform* child : transform_.children()) {
            GameObject& go = child->gameObject();
            if (!includeInactive && !go.activeInHierarchy()) continue;
            if (T* t = go.getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    // This object first, then its ancestors.
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }
    const ComponentList& components() const { return components_; }
    // Whether every component's step has run as the base's empty one, so none needs calling;
    // remembered until a component is added.
    bool ignores(Component::Step step) const {
        if (ignoredSteps_ & step) return true;
        for (const auto& c : components_)
            if (!c->foundEmpty(step)) return false;
        ignoredSteps_ |= step;
        return true;
    }

    // Its flag, shared with every Ref to it: false once the object has gone.
    AliveToken alive() const;

private:
    friend class Scene;
    friend class Transform;
    static constexpr std::uint32_t kNoPlace = 0xFF;
    // A number per component type, from 1, handed out on first use.
    static std::uint16_t nextComponentTypeNumber();
    template <class T>
    static std::uint16_t componentTypeNumber() {
        static const std::uint16_t number = nextComponentTypeNumber();
        return number;
    }
    void remember(std::uint16_t entry) const {
        for (std::uint16_t& slot : lookups_)
            if (slot == 0) {
                slot = entry;
                return;
            }
    }

    void attach(OwnedComponent component);
    static constexpr std::size_t kPoolAlign = SlabPool::kAlign;
    // A component's size as its block's class tells it; anything past the pool's largest
    // block comes from the heap, which needs no size back.
    static constexpr std::uint16_t poolUnits(std::size_t bytes) {
        return bytes > SlabPool::kLargest ? std::uint16_t{0xFFFF}
                                          : static_cast<std::uint16_t>((bytes + kPoolAlign - 1) / kPoolAlign);
    }
    IndexEntry& tagEntry() const; // the scene's entry for its tag
    void* allocateBlock(std::size_t bytes);
    void releaseBlock(void* block, std::size_t bytes) noexcept;

    // Laid out so that an object takes 104 bytes of the pool (a crowd member is several objects,
    // and each formation slot is one): the alive flag's number sits in the tail of the
    // transform, the id in that of the component list, the tag is a number of the scene's and
    // the flags are bits.
    Scene* scene_;
    NameEntry* name_; // the scene's entry: kept for the scene's life while held
    [[no_unique_address]] Transform transform_;
    std::uint32_t alive_ : 24; // its flag's number in the scene (the scene keeps them below this)
    mutable std::uint32_t ignoredSteps_ : 8 = 0; // Component::Step bits
    [[no_unique_address]] ComponentList components_;
    std::uint32_t id_; // the scene makes no more objects than this counts
    // Remembered lookups: type number << 8 | place in components_ (kNoPlace: none); 0 is free.
    // Types numbered past 255 and objects of 255 components or more are looked up every time.
    mutable std::array<std::uint16_t, 5> lookups_{};
    std::uint16_t tag_; // the scene's number for its tag
    std::int8_t layer_ = 0;
    bool activeSelf_ : 1 = true;
    bool activeInHierarchy_ : 1 = true;
    bool born_ : 1 = false;    // creation steps have run (or will, once active)
    bool indexed_ : 1 = false; // present in the scene's name and tag indexes
    bool destroyRequested_ : 1 = false;
    bool keepOnLoad_ : 1 = false;
    bool outsideGame_ : 1 = false;
};
static_assert(sizeof(GameObject) == 104, "an object is thirteen of the pool's units");

inline Transform& Component::transform() const {
    return owner_->transform();
}

inline GameObject& Transform::gameObject() const {
    static_assert(std::is_standard_layout_v<GameObject>, "a transform finds its object by offset");
    const char* self = reinterpret_cast<const char*>(this);
    return *reinterpret_cast<GameObject*>(const_cast<char*>(self - offsetof(GameObject, transform_)));
}

} // namespace throng

#include "crowd/crowd_roster.h"

#include "crowd/follower.h"
#include "platform/anim/animator.h"
#include "platform/anim/locomotion.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/render_model/renderers.h"

namespace throng {

const std::vector<CrowdRoster::Member>& CrowdRoster::refresh(const Scene& scene, std::string_view tag,
                                                             const std::vector<GameObject*>& crowd,
                                                             const GameObject& leader) {
    return refresh(scene, scene.tagEntry(tag), crowd, leader);
}

const std::vector<CrowdRoster::Member>& CrowdRoster::refresh(const Scene& scene, const IndexEntry* tag,
                                                             const std::vector<GameObject*>& crowd,
                                                             const GameObject& leader) {
    // The scene has one entry for each tag, kept for its life: the same entry is the same tag.
    const std::uint64_t version = tag ? scene.tagVersion(*tag) : 0;
    const bool sameNames = made_ && scene.renames() == renames_ && &leader == leader_;
    const bool sameComponents = made_ && scene.lateComponentAdditions() == additions_;
    if (sameNames && sameComponents && version == tagVersion_ && tag == tag_ &&
        crowd.size() == members_.size())
        return members_;

    // Both lists are in creation order: one walk carries over the members still in the crowd.
    // While no object has been destroyed, an object the roster holds is the same object, so the
    // walk reads an object only where the lists differ.
    const bool sameObjects = made_ && scene.destroyedObjects() == destroyed_;
    previous_.swap(members_);
    members_.clear();
    members_.reserve(crowd.size());
    auto before = previous_.begin();
    const std::string& leaderName = leader.name();
    for (GameObject* object : crowd) {
        bool known = sameObjects && before != previous_.end() && before->object == object;
        std::uint64_t id = known ? before->id : object->id();
        if (!known) {
            while (before != previous_.end() && before->id < id) ++before;
            known = before != previous_.end() && before->id == id;
        }
        Member m;
        const bool carried = known && sameComponents;
        if (carried) {
            m = *before;
            m.object = object;
            ++before;
        } else {
            m.object = object;
            m.id = id;
            m.follower = object->getComponent<Follower>();
            m.agent = object->getComponent<NavMeshAgent>();
            m.body = object->getComponent<CharacterLocomotion>();
            m.animator = object->getComponent<Animator>();
            if (const SkinnedMeshRenderer* look = m.follower ? m.follower->myColor.get() : nullptr)
                m.material = &look->material();
            if (known) ++before;
        }
        if (!carried || !sameNames) m.namedAsLeader = object == &leader || object->name() == leaderName;
        members_.push_back(m);
    }
    // The list before is only needed during the walk: a crowd changes seldom, so its room is
    // given back rather than kept beside the roster.
    std::vector<Member>().swap(previous_);
    tag_ = tag;
    tagVersion_ = version;
    renames_ = scene.renames();
    additions_ = scene.lateComponentAdditions();
    destroyed_ = scene.destroyedObjects();
    leader_ = &leader;
    made_ = true;
    return members_;
}

} // namespace throng

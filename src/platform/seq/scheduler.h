#pragma once
#include <cstdint>
#include <vector>

#include "platform/seq/sequence.h"

namespace throng {

class Component;
struct Time;

// Runs the timed sequences of one scene in the order they were started.
class SequenceScheduler {
public:
    explicit SequenceScheduler(const Time& time) : time_(time) {}
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    // Runs the first step at once; keeps the sequence if it waits.
    SequenceHandle start(Component& owner, Sequence sequence);
    void stop(Component& owner, SequenceHandle handle);
    void stopAll(Component& owner);
    // Resumes every sequence whose wait has passed (frame step 4).
    void resumeDue();
    void clear();

    std::size_t running() const;
    double now() const;
    std::uint64_t frame() const;

private:
    struct Entry {
        Sequence::Handle handle;
        Component* owner;
        std::uint64_t id;
        bool dead;
        bool running; // inside its step right now: its frame must outlive the step
    };
    void kill(std::size_t index);
    bool resumeEntry(std::size_t index);
    void compact();

    const Time& time_;
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
    // How many steps are on the call stack: a step may start another sequence, whose first
    // step runs inside it. Entries are only erased when none is.
    int depth_ = 0;
    bool hasDead_ = false;
};

} // namespace throng

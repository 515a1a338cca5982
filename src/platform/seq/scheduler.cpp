#include "platform/seq/scheduler.h"

#include "platform/core/component.h"
#include "platform/core/time.h"

namespace throng {

namespace {
// Float sums of frame steps drift by a few ulps; a wait of exactly N frames must not take N+1.
constexpr double kTimeSlack = 1e-6;
} // namespace

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.resumeAt = p.scheduler->now() + static_cast<double>(seconds);
    p.suspendedFrame = p.scheduler->frame();
}

SequenceScheduler::~SequenceScheduler() {
    clear();
}

double SequenceScheduler::now() const {
    return time_.time;
}
std::uint64_t SequenceScheduler::frame() const {
    return time_.frameCount;
}

SequenceHandle SequenceScheduler::start(Component& owner, Sequence sequence) {
    Sequence::Handle h = sequence.release();
    if (!h) return {};
    h.promise().scheduler = this;
    const std::uint64_t id = nextId_++;
    // The entry goes in before the first step so that sequences started from inside this
    // one come after it in start order.
    entries_.push_back({h, &owner, id, false, false});
    ++owner.liveSequences_;
    resumeEntry(entries_.size() - 1);
    return {id};
}

bool SequenceScheduler::resumeEntry(std::size_t index) {
    entries_[index].running = true;
    ++depth_;
    entries_[index].handle.resume();
    --depth_;
    // The vector may have grown during the step; find the entry again by position.
    Entry& e = entries_[index];
    e.running = false;
    if (e.dead) {
        // Stopped during its own step (by itself, or by a sequence it started): its frame
        // could not be destroyed while it was executing.
        if (e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
        return false;
    }
    if (e.handle.done()) {
        kill(index);
        return false;
    }
    return true;
}

void SequenceScheduler::kill(std::size_t index) {
    Entry& e = entries_[index];
    if (!e.dead) {
        e.dead = true;
        hasDead_ = true;
        --e.owner->liveSequences_;
    }
    if (!e.running && e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
}

void SequenceScheduler::stop(Component& owner, SequenceHandle handle) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == handle.id && entries_[i].owner == &owner && !entries_[i].dead) kill(i);
}

void SequenceScheduler::stopAll(Component& owner) {
    if (owner.liveSequences_ == 0) return;
    for (std::size_t i = 0; i < entries_.size() && owner.liveSequences_ > 0; ++i)
        if (entries_[i].owner == &owner && !entries_[i].dead) kill(i);
}

void SequenceScheduler::resumeDue() {
    const double now = time_.time + kTimeSlack;
    const std::uint64_t frame = time_.frameCount;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead) continue;
        const auto& p = e.handle.promise();
        if (p.suspendedFrame >= frame || p.resumeAt > now) continue;
        resumeEntry(i);
    }
    compact();
}

void SequenceScheduler::compact() {
    if (!hasDead_ || depth_ != 0) return;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    hasDead_ = false;
}

void SequenceScheduler::clear() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].dead) kill(i);
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
    entries_.clear();
    hasDead_ = false;
}

std::size_t SequenceScheduler::running() const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (!e.dead) ++n;
    return n;
}

} // namespace throng

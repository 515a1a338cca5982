#pragma once
// Timed sequences: C++20 coroutines that wait in game time and belong to a component.
//
//   Sequence Counter::countdown() {
//       for (int left = _myTime; left > 0; --left) {
//           co_await wait(1.0f);
//           ...
//       }
//   }
//   startSequence(countdown());   // runs up to the first wait at once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace throng {

class SequenceScheduler;

class Sequence {
public:
    struct promise_type {
        SequenceScheduler* scheduler = nullptr;
        double resumeAt = 0.0;
        std::uint64_t suspendedFrame = 0;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// `co_await wait(s)`: resume on the first frame at which s seconds of game time have
// passed, and never in the frame that started the wait.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct SequenceHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

} // namespace throng

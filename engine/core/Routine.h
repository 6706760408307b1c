#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

// A timed routine: a C++20 coroutine started on a component with startRoutine(). Inside it,
// co_await one of the waits below. The World resumes it at the matching frame point:
//   NextFrame            after the next frame's update
//   WaitSeconds{s}       scaled game time (follows the time scale)
//   WaitRealSeconds{s}   real time (ignores the time scale)
//   WaitFixedStep        after the next physics step
//   WaitEndOfFrame       at the end of this frame (after GUI)
//   WaitUntil{pred} / WaitWhile{pred}   checked once a frame after update
//   another Routine      runs it as a child; resumes when it finishes
// The routine runs synchronously up to its first wait when started.
struct NextFrame {};
struct WaitFixedStep {};
struct WaitEndOfFrame {};
struct WaitSeconds {
    float seconds = 0.0f;
};
struct WaitRealSeconds {
    double seconds = 0.0;
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

enum class WaitKind : uint8_t { None, Frame, Seconds, RealSeconds, FixedStep, EndOfFrame, Until, Child };

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0.0;  // target time for Seconds / RealSeconds
        int64_t frame = 0;   // frame count when the wait was registered
        std::function<bool()> predicate;
        bool predicateWanted = true;  // WaitWhile inverts
        Handle child;                 // running child routine
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        // Waits register themselves here; the scheduler reads them back.
        template <class W>
        auto await_transform(W&& w);
        auto await_transform(Routine&& child);
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    explicit operator bool() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Identifies a started routine; stopping a finished one does nothing.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

namespace detail {
// Reads the clock and frame of the world that is stepping routines (set by the scheduler).
double routineTime(WaitKind kind);
int64_t routineFrame();

struct WaitAwaiter {
    bool ready = false;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};
}  // namespace detail

template <class W>
auto Routine::promise_type::await_transform(W&& w) {
    using T = std::decay_t<W>;
    predicate = nullptr;
    frame = detail::routineFrame();
    if constexpr (std::is_same_v<T, NextFrame>) {
        wait = WaitKind::Frame;
    } else if constexpr (std::is_same_v<T, WaitFixedStep>) {
        wait = WaitKind::FixedStep;
        until = detail::routineTime(WaitKind::FixedStep);
    } else if constexpr (std::is_same_v<T, WaitEndOfFrame>) {
        wait = WaitKind::EndOfFrame;
    } else if constexpr (std::is_same_v<T, WaitSeconds>) {
        wait = WaitKind::Seconds;
        until = detail::routineTime(WaitKind::Seconds) + w.seconds;
    } else if constexpr (std::is_same_v<T, WaitRealSeconds>) {
        wait = WaitKind::RealSeconds;
        until = detail::routineTime(WaitKind::RealSeconds) + w.seconds;
    } else if constexpr (std::is_same_v<T, WaitUntil>) {
        if (w.predicate && w.predicate()) return detail::WaitAwaiter{true};
        wait = WaitKind::Until;
        predicate = std::forward<W>(w).predicate;
        predicateWanted = true;
    } else if constexpr (std::is_same_v<T, WaitWhile>) {
        if (!w.predicate || !w.predicate()) return detail::WaitAwaiter{true};
        wait = WaitKind::Until;
        predicate = std::forward<W>(w).predicate;
        predicateWanted = false;
    } else {
        static_assert(sizeof(T) == 0, "a routine can only wait on the engine's waits or another Routine");
    }
    return detail::WaitAwaiter{false};
}

namespace detail {
// Starts a child routine for the current owner; returns true when it already finished.
bool startChildRoutine(Routine::Handle parent, Routine::Handle child);
}  // namespace detail

inline auto Routine::promise_type::await_transform(Routine&& c) {
    Handle h = c.release();
    if (!h) return detail::WaitAwaiter{true};
    wait = WaitKind::Child;
    bool finished = detail::startChildRoutine(Handle::from_promise(*this), h);
    if (finished) wait = WaitKind::None;
    return detail::WaitAwaiter{finished};
}

}  // namespace engine

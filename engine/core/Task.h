#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

// Thread-safe queue of work that resumes on the main thread at the async-continuation point of
// the frame (before update). Owned by a World.
class MainThreadQueue {
public:
    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(fn));
    }
    // Runs what was posted before this call; work posted while running waits for the next drain.
    void drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& fn : batch) fn();
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return pending_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

// The result of an asynchronous operation, completed from any thread. Awaiting it in a Task
// resumes on the main thread through the queue given at creation.
template <class T>
class Future {
    struct State {
        std::mutex mutex;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        MainThreadQueue* queue = nullptr;
    };

public:
    Future() = default;
    explicit Future(MainThreadQueue& queue) : state_(std::make_shared<State>()) { state_->queue = &queue; }

    void resolve(T value) { finish(std::move(value), nullptr); }
    void reject(std::exception_ptr error) { finish(std::nullopt, error); }
    template <class E>
    void fail(E error) {
        reject(std::make_exception_ptr(std::move(error)));
    }
    bool ready() const {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }
    bool valid() const { return static_cast<bool>(state_); }

    bool await_ready() const { return ready(); }
    void await_suspend(std::coroutine_handle<> h) {
        bool resumeNow = false;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->done) resumeNow = true;
            else state_->waiter = h;
        }
        if (resumeNow) state_->queue->post([h] { h.resume(); });
    }
    T await_resume() {
        std::lock_guard lock(state_->mutex);
        if (state_->error) std::rethrow_exception(state_->error);
        return std::move(*state_->value);
    }

private:
    void finish(std::optional<T> value, std::exception_ptr error) {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->done) return;
            state_->done = true;
            state_->value = std::move(value);
            state_->error = error;
            waiter = std::exchange(state_->waiter, {});
        }
        if (waiter) state_->queue->post([waiter] { waiter.resume(); });
    }
    std::shared_ptr<State> state_;
};

struct Unit {};

// An eagerly started asynchronous coroutine (service calls, async starts). co_await it from
// another Task; hand a top-level one to World::runTask, which logs an uncaught failure as an
// error. Not owned by any component: continuations run even after their starter is destroyed.
template <class T = void>
class Task {
public:
    struct promise_base {
        std::exception_ptr error;
        std::coroutine_handle<> continuation;
        bool done = false;
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            template <class P>
            std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
                h.promise().done = true;
                if (auto c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { error = std::current_exception(); }
    };
    struct promise_value : promise_base {
        std::optional<T> value;
        template <class V>
        void return_value(V&& v) {
            value.emplace(std::forward<V>(v));
        }
    };
    struct promise_void : promise_base {
        void return_void() {}
    };
    struct promise_type : std::conditional_t<std::is_void_v<T>, promise_void, promise_value> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Task() {
        if (handle_) handle_.destroy();
    }

    bool done() const { return !handle_ || handle_.promise().done; }
    std::exception_ptr error() const { return handle_ ? handle_.promise().error : nullptr; }

    bool await_ready() const { return done(); }
    void await_suspend(std::coroutine_handle<> h) { handle_.promise().continuation = h; }
    auto await_resume() {
        if (handle_.promise().error) std::rethrow_exception(handle_.promise().error);
        if constexpr (!std::is_void_v<T>) return std::move(*handle_.promise().value);
    }

private:
    Handle handle_;
};

// A failure an async call reports: carries the message shown to the user or logged.
class AsyncError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine

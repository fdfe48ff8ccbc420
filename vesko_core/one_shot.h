#pragma once

#include <coroutine>
#include <utility>

namespace vesko {

// An event that happens once and that one coroutine may await; awaiting after it happened does not
// suspend. Firing resumes the waiting coroutine at once, on the caller's stack.
class OneShot {
public:
    OneShot() = default;
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;

    bool hasFired() const { return m_fired; }

    void fire() {
        if (m_fired) {
            return;
        }
        m_fired = true;
        if (auto waiting = std::exchange(m_waiter, {})) {
            waiting.resume();
        }
    }

    // The awaiter holds only a pointer, so copies of it made by the compiler are harmless.
    struct Awaiter {
        OneShot* event;
        bool await_ready() const noexcept { return event->m_fired; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { event->m_waiter = waiting; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    bool m_fired = false;
    std::coroutine_handle<> m_waiter;
};

} // namespace vesko

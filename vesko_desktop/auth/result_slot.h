#pragma once

#include "vesko_core/one_shot.h"
#include "vesko_desktop/platform/clock_wait.h"

#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace vesko {

// A value that arrives once, such as a browser's redirect; later values are ignored.
template <typename T>
class ResultSlot {
public:
    bool isCompleted() const { return m_value.has_value(); }

    void complete(T value) {
        if (m_value) {
            return;
        }
        m_value = std::move(value);
        m_arrived.fire();
    }

    // The value, or none when `limit` passed first.
    QCoro::Task<std::optional<T>> wait(std::chrono::milliseconds limit, Clock& clock) {
        const bool inTime = co_await awaitWithin(m_arrived, limit, clock);
        co_return inTime ? m_value : std::nullopt;
    }

private:
    std::optional<T> m_value;
    OneShot m_arrived;
};

} // namespace vesko

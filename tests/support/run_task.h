#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <type_traits>

namespace vesko::testing {

namespace detail {

template <typename T>
struct TaskOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool finished = false;
};

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, TaskOutcome<T>* outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}

} // namespace detail

// Runs the event loop until the task finishes and returns its value or rethrows its exception. A task
// that does not finish within the bound fails the test with an exception instead of hanging it.
template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 5000) {
    detail::TaskOutcome<T> outcome;
    auto settling = detail::settle(std::move(task), &outcome);
    const QDeadlineTimer deadline(timeoutMs);
    while (!outcome.finished && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    if (!outcome.finished) {
        throw std::runtime_error("the task did not finish in time");
    }
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome.value);
    }
}

} // namespace vesko::testing

#pragma once

#include "controls/ui_wake.h"

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

// Hands values from any thread to the UI thread that makes the object, where
// `take` gets them. A value that comes before the last one was taken replaces
// it, so a busy UI thread sees only the newest and nothing queues behind it.
// The value crosses threads under a std::mutex, so that thread checkers see
// the hand-off; the queued call carries no value of ours.
template <typename T> class LatestForUi {
public:
    explicit LatestForUi(std::function<void(T)> take) : m_take(std::move(take)) {}
    LatestForUi(const LatestForUi&) = delete;
    LatestForUi& operator=(const LatestForUi&) = delete;

    void Put(T value) {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            wake = !m_value.has_value();
            m_value = std::move(value);
        }
        if (wake)
            m_wake.Wake();
    }

private:
    void Deliver() {
        std::optional<T> value;
        {
            std::lock_guard lock(m_mutex);
            value.swap(m_value);
        }
        if (value)
            m_take(std::move(*value));
    }

    const std::function<void(T)> m_take;
    std::mutex m_mutex;
    std::optional<T> m_value;
    // Last, so that a wake still queued goes before what it would reach.
    UiWake m_wake{[this] { Deliver(); }};
};

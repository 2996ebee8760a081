#pragma once

#include "controls/ui_wake.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

// Hands values from any thread to the UI thread that makes the object, where
// `take` gets every one, in order: for reports none of which may be lost. The
// values cross threads under a std::mutex; the queued call carries none.
template <typename T> class QueueForUi {
public:
    explicit QueueForUi(std::function<void(T)> take) : m_take(std::move(take)) {}
    QueueForUi(const QueueForUi&) = delete;
    QueueForUi& operator=(const QueueForUi&) = delete;

    void Put(T value) {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            wake = m_values.empty();
            m_values.push_back(std::move(value));
        }
        if (wake)
            m_wake.Wake();
    }

private:
    void Deliver() {
        // One at a time: `take` may open a window of its own, whose event loop
        // delivers what comes meanwhile.
        for (;;) {
            std::optional<T> value;
            {
                std::lock_guard lock(m_mutex);
                if (m_values.empty())
                    return;
                value.emplace(std::move(m_values.front()));
                m_values.pop_front();
            }
            m_take(std::move(*value));
        }
    }

    const std::function<void(T)> m_take;
    std::mutex m_mutex;
    std::deque<T> m_values;
    // Last, so that a wake still queued goes before what it would reach.
    UiWake m_wake{[this] { Deliver(); }};
};

#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>

// Runs `woken` on the thread that made the object, soon after Wake is called
// from any thread. The call goes through Qt's queue by name, so the calling
// thread makes no object of ours for another thread to run and free, a
// hand-off the thread checker cannot see inside Qt. Calls still queued when
// the object goes are dropped with it.
class UiWake : public QObject {
    Q_OBJECT
public:
    explicit UiWake(std::function<void()> woken) : m_woken(std::move(woken)) {}

    void Wake() { QMetaObject::invokeMethod(this, "OnWake", Qt::QueuedConnection); }

private slots:
    void OnWake() { m_woken(); }

private:
    const std::function<void()> m_woken;
};

#include "cli/interrupt.h"

#include <atomic>
#include <csignal>

namespace {

// Lock-free, so the handler may store into it.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnSignal(int signal) {
    g_interrupted.store(true);
    std::signal(signal, SIG_DFL);
}

void OnLostOutput(int) {
    g_interrupted.store(true);
}

} // namespace

void CatchInterrupts() {
    // Without SA_RESTART, so that a question waiting for an answer returns.
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = OnLostOutput;
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
}

bool Interrupted() {
    return g_interrupted.load();
}

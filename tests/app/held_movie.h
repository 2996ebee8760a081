#pragma once

#include "movie/movie_source.h"

#include <future>
#include <thread>

// Holds the program's movie from a thread of its own, as a running export
// does: a run started meanwhile waits for it before its first frame, and the
// window's own commands find it busy.
class HeldMovie {
public:
    explicit HeldMovie(MovieSource& movie) : m_movie(movie) {}
    HeldMovie(const HeldMovie&) = delete;
    HeldMovie& operator=(const HeldMovie&) = delete;
    ~HeldMovie() { Release(); }

    // Returns once the movie is held. Once per object.
    void Hold() {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        m_holder = std::thread(
            [this, held = std::move(held), released = m_release.get_future()]() mutable {
                MovieSource::Access access = m_movie.Acquire();
                held.set_value();
                released.wait();
            });
        isHeld.wait();
    }

    void Release() {
        if (!m_holder.joinable())
            return;
        m_release.set_value();
        m_holder.join();
    }

private:
    MovieSource& m_movie;
    std::promise<void> m_release;
    std::thread m_holder;
};

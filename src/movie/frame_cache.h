#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <opencv2/core/mat.hpp>
#include <utility>

// Frames already converted for the view, so that going back to one costs no
// decoding. Bounded in bytes, not frames: a larger picture keeps fewer of
// them. The least recently used goes first.
class FrameCache {
public:
    static constexpr std::size_t kDefaultBound = std::size_t{256} << 20;

    explicit FrameCache(std::size_t bound = kDefaultBound) : m_bound(bound) {}

    // Drops the least recently used frames until the rest fit.
    void SetBound(std::size_t bytes);
    std::size_t Bound() const { return m_bound; }
    std::size_t Bytes() const { return m_bytes; }
    std::size_t Count() const { return m_entries.size(); }

    // Frame `frame` as converted to fit `box`, or an empty matrix; the one
    // found becomes the most recently used. Its pixels stay the cache's:
    // callers copy before writing.
    cv::Mat Find(int frame, cv::Size box);
    bool Contains(int frame, cv::Size box) const;
    // Keeps `image` as the most recently used, dropping others to make room;
    // an image larger than the whole bound is not kept.
    void Keep(int frame, cv::Size box, const cv::Mat& image);
    void Clear();

    // The pixels an image shows; the few bytes of slack behind a converted
    // frame are not counted.
    static std::size_t BytesOf(const cv::Mat& image) { return image.total() * image.elemSize(); }

private:
    using Key = std::pair<int, std::pair<int, int>>;
    struct Entry {
        Key key;
        cv::Mat image;
    };
    using Entries = std::list<Entry>;

    static Key KeyOf(int frame, cv::Size box) { return {frame, {box.width, box.height}}; }
    void Trim(std::size_t bound);

    std::size_t m_bound;
    std::size_t m_bytes = 0;
    Entries m_entries; // most recently used first
    std::map<Key, Entries::iterator> m_byKey;
};

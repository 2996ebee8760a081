/*
 * Pairs a list in order of use with a map from frame and box to list positions. Keep, Trim and
 * Clear change both together with the byte total, which must match the images listed. Find only
 * reorders the list.
 */
#include "movie/frame_cache.h"

void FrameCache::SetBound(std::size_t bytes) {
    m_bound = bytes;
    Trim(m_bound);
}

cv::Mat FrameCache::Find(int frame, cv::Size box) {
    const auto found = m_byKey.find(KeyOf(frame, box));
    if (found == m_byKey.end())
        return {};
    // Splicing relinks the node, so the iterator in the map stays valid.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->image;
}

bool FrameCache::Contains(int frame, cv::Size box) const {
    return m_byKey.count(KeyOf(frame, box)) > 0;
}

void FrameCache::Keep(int frame, cv::Size box, const cv::Mat& image) {
    const Key key = KeyOf(frame, box);
    if (const auto old = m_byKey.find(key); old != m_byKey.end()) {
        m_bytes -= BytesOf(old->second->image);
        m_entries.erase(old->second);
        m_byKey.erase(old);
    }
    const std::size_t bytes = BytesOf(image);
    if (image.empty() || bytes > m_bound)
        return;
    // Cannot wrap, as bytes is at most the bound: with a bound of 100 and an image of 40, the rest
    // shrink to 60.
    Trim(m_bound - bytes);
    m_entries.push_front({key, image});
    m_byKey.emplace(key, m_entries.begin());
    m_bytes += bytes;
}

void FrameCache::Clear() {
    m_entries.clear();
    m_byKey.clear();
    m_bytes = 0;
}

void FrameCache::Trim(std::size_t bound) {
    while (m_bytes > bound) {
        const Entry& oldest = m_entries.back();
        m_bytes -= BytesOf(oldest.image);
        m_byKey.erase(oldest.key);
        m_entries.pop_back();
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixed-size byte ring for exactly one producer thread and one consumer
// thread: neither side ever blocks, locks or allocates.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace platform {

class SpscRing {
public:
    explicit SpscRing(std::size_t capacity) : data_(capacity) {}

    std::size_t capacity() const { return data_.size(); }
    // Producer side.
    std::size_t writable() const { return capacity() - (written_.load() - read_.load()); }
    // Consumer side.
    std::size_t readable() const { return written_.load() - read_.load(); }

    // Producer: copies in as much of `bytes` as fits and returns how much that was.
    std::size_t write(const void* from, std::size_t bytes)
    {
        bytes = std::min(bytes, writable());
        copyIn(written_.load(std::memory_order_relaxed), static_cast<const std::byte*>(from), bytes);
        written_.fetch_add(bytes);
        return bytes;
    }

    // Consumer: copies out up to `bytes` and returns how much that was.
    std::size_t read(void* to, std::size_t bytes)
    {
        bytes = std::min(bytes, readable());
        copyOut(read_.load(std::memory_order_relaxed), static_cast<std::byte*>(to), bytes);
        read_.fetch_add(bytes);
        return bytes;
    }

    // Empties the ring; only while neither side is using it.
    void clear() { read_.store(written_.load()); }

private:
    void copyIn(std::size_t at, const std::byte* from, std::size_t bytes)
    {
        const std::size_t start = at % capacity();
        const std::size_t first = std::min(bytes, capacity() - start);
        std::memcpy(data_.data() + start, from, first);
        std::memcpy(data_.data(), from + first, bytes - first);
    }
    void copyOut(std::size_t at, std::byte* to, std::size_t bytes) const
    {
        const std::size_t start = at % capacity();
        const std::size_t first = std::min(bytes, capacity() - start);
        std::memcpy(to, data_.data() + start, first);
        std::memcpy(to + first, data_.data(), bytes - first);
    }

    std::vector<std::byte> data_;
    // Running byte counts; sequentially consistent so that a consumer that finds
    // the ring empty and a producer that has just filled it always see each other.
    std::atomic<std::size_t> written_{0};
    std::atomic<std::size_t> read_{0};
};

}  // namespace platform

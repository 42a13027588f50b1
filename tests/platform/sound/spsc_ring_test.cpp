// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound/spsc_ring.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

using platform::SpscRing;

TEST(SpscRing, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit)
{
    // Capacity 10: writing 7 and reading 5 leaves 2 unread; another 7 makes 9, so the third write
    // of 7 stores just its first byte and returns 1 rather than failing.
    SpscRing ring(10);
    const unsigned char in[7] = {1, 2, 3, 4, 5, 6, 7};
    unsigned char out[10] = {};
    EXPECT_EQ(ring.write(in, 7), 7u);
    EXPECT_EQ(ring.read(out, 5), 5u);  // the next write wraps round the end
    EXPECT_EQ(ring.write(in, 7), 7u);
    EXPECT_EQ(ring.readable(), 9u);
    EXPECT_EQ(ring.write(in, 7), 1u) << "only one byte was free";
    EXPECT_EQ(ring.writable(), 0u);
    EXPECT_EQ(ring.read(out, 10), 10u);
    // The 6 and 7 left from the first write, all seven of the second, then the single byte the
    // third write could store.
    const unsigned char expected[10] = {6, 7, 1, 2, 3, 4, 5, 6, 7, 1};
    EXPECT_TRUE(std::equal(out, out + 10, expected));
    // An empty ring reads nothing and returns 0.
    EXPECT_EQ(ring.read(out, 1), 0u);
    ring.write(in, 3);
    // Clearing drops unread bytes and makes the whole capacity writable again.
    ring.clear();
    EXPECT_EQ(ring.readable(), 0u);
    EXPECT_EQ(ring.writable(), 10u);
}

TEST(SpscRing, OneProducerAndOneConsumerPassEveryByteInOrder)
{
    // The ring is far smaller than Count, so the producer keeps meeting a full ring; `next` moves
    // only by what write accepted, so a refused byte is offered again.
    SpscRing ring(1000);
    constexpr int Count = 50000;
    std::thread producer([&] {
        for (int next = 0; next < Count;) {
            const auto byte = static_cast<unsigned char>(next);
            next += int(ring.write(&byte, 1));
        }
    });
    std::vector<unsigned char> got;
    while (int(got.size()) < Count) {
        unsigned char block[64];
        // A read may return 0 while the producer lags; the loop simply asks again.
        const std::size_t n = ring.read(block, sizeof block);
        got.insert(got.end(), block, block + n);
    }
    producer.join();
    int wrong = 0;
    // Bytes repeat every 256 values; mismatches are counted so a failure reports one number, not
    // thousands.
    for (int i = 0; i < Count; ++i) wrong += got[std::size_t(i)] != static_cast<unsigned char>(i);
    EXPECT_EQ(wrong, 0);
}

/*
 * Exercises the Outbox queue alone, using frames whose size and letter the test picks. Size
 * decides when push refuses, and the letter shows in which order frames come out. The tests also
 * follow size() and bytes() through pushes and pops, and count references to show that frames are
 * shared.
 */
#include "framework/broadcast/outbox.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bilumo::framework::broadcast {
namespace {

Frame frame(std::size_t bytes, char fill = 'x') {
    return std::make_shared<const std::string>(bytes, fill);
}

TEST(Outbox, RefusesWhateverPassesEitherBound) {
    struct Case {
        const char* what;
        OutboxLimits limits;
        std::size_t frame_bytes;
        // For 10-byte frames under a 25-byte limit this is 2, since a third would make 30. A limit
        // of exactly 30 takes 3, because reaching a bound is allowed.
        std::size_t accepted; // frames taken before the first refusal
    };
    const Case cases[] = {
        {"message bound", {3, 1000}, 10, 3},
        {"byte bound", {100, 25}, 10, 2},
        {"exactly at the byte bound", {100, 30}, 10, 3},
        {"a frame larger than the whole bound", {100, 5}, 10, 0},
    };
    for (const auto& c : cases) {
        Outbox outbox(c.limits);
        // The loop below also stops at 1000, so a bound that never refuses fails the test instead
        // of hanging it.
        std::size_t taken = 0;
        while (taken < 1000 && outbox.push(frame(c.frame_bytes))) ++taken;
        EXPECT_EQ(taken, c.accepted) << c.what;
        EXPECT_EQ(outbox.size(), c.accepted) << c.what;
        EXPECT_EQ(outbox.bytes(), c.accepted * c.frame_bytes) << c.what;
    }
}

TEST(Outbox, KeepsOrderAndFreesRoomAsFramesAreWritten) {
    Outbox outbox({2, 1000});
    ASSERT_TRUE(outbox.push(frame(1, 'a')));
    ASSERT_TRUE(outbox.push(frame(2, 'b')));
    // Refused by the message count of 2, although only 3 of the 1000 bytes are used.
    EXPECT_FALSE(outbox.push(frame(1, 'c')));

    EXPECT_EQ(*outbox.front(), "a");
    outbox.pop();
    EXPECT_EQ(outbox.bytes(), 2u);
    ASSERT_TRUE(outbox.push(frame(1, 'c')));
    EXPECT_EQ(*outbox.front(), "bb");
    outbox.pop();
    EXPECT_EQ(*outbox.front(), "c");
    outbox.pop();
    EXPECT_TRUE(outbox.empty());
    EXPECT_EQ(outbox.bytes(), 0u);
}

TEST(Outbox, ShiftsAManyTimesRefilledQueueWithoutLosingFrames) {
    // Pushes and pops interleaved past the vector's capacity exercise the compaction of the head.
    Outbox outbox({4, 1000});
    // Round one pushes 4 and pops 3; each of the other 49 rounds adds 3 and pops 3. That makes 151
    // in, 150 out and 1 left.
    int next_in = 0;
    int next_out = 0;
    for (int round = 0; round < 50; ++round) {
        while (outbox.push(frame(1, static_cast<char>('a' + next_in % 26)))) ++next_in;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(outbox.front()->front(), static_cast<char>('a' + next_out % 26));
            outbox.pop();
            ++next_out;
        }
    }
    EXPECT_EQ(outbox.size(), static_cast<std::size_t>(next_in - next_out));
}

TEST(Outbox, SharesTheFrameRatherThanCopyingIt) {
    const Frame shared = frame(100);
    Outbox first;
    Outbox second;
    ASSERT_TRUE(first.push(shared));
    ASSERT_TRUE(second.push(shared));
    EXPECT_EQ(first.front().get(), second.front().get());
    // Clearing must release the reference at once, not when the outbox is destroyed.
    first.clear();
    EXPECT_EQ(shared.use_count(), 2); // ours and the second outbox's
}

} // namespace
} // namespace bilumo::framework::broadcast

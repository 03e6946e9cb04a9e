// The sound event pools: order, the two senders' pools, drops when a pool
// is empty, and messages going back to their sender once read.
#include <gtest/gtest.h>

#include "platform/audio/sound_events.h"

namespace {

// Opens the pools on construction and closes them on destruction, so each test starts with fresh
// pools that are closed again even when an ASSERT returns early.
struct Pools {
  Pools() { OpenSoundEventPools(); }
  ~Pools() { CloseSoundEventPools(); }
};

TEST(SoundEventPools, EventsArriveInOrderWithTheirValues) {
  Pools pools;
  // A post returns 1 when queued and 0 when dropped.
  EXPECT_EQ(PostSoundEvent(ZV_EVENTS_FROM_HOOK, 6, 3, 0, 1), 1);
  EXPECT_EQ(PostSoundEvent(ZV_EVENTS_FROM_TASK, 7, 9, 0, 2), 1);
  EXPECT_EQ(PostSoundEvent(ZV_EVENTS_FROM_HOOK, 5, 3, 250, 1), 1);
  int32_t t, a, b, c;
  const int32_t expected[3][4] = {{6, 3, 0, 1}, {7, 9, 0, 2}, {5, 3, 250, 1}};
  for (const auto& e : expected) {
    ASSERT_EQ(FetchSoundEvent(&t, &a, &b, &c), 1);
    EXPECT_EQ(t, e[0]);
    EXPECT_EQ(a, e[1]);
    EXPECT_EQ(b, e[2]);
    EXPECT_EQ(c, e[3]);
  }
  EXPECT_EQ(FetchSoundEvent(&t, &a, &b, &c), 0);
}

TEST(SoundEventPools, AnEmptyPoolDropsOnlyItsSendersEventsUntilOnesComeBack) {
  Pools pools;
  // This fills only the hook sender's pool, so the task sender's next post still succeeds.
  for (int i = 0; i < ZV_SOUND_EVENT_POOL; i++) ASSERT_EQ(PostSoundEvent(ZV_EVENTS_FROM_HOOK, 6, i, 0, 1), 1);
  EXPECT_EQ(PostSoundEvent(ZV_EVENTS_FROM_HOOK, 6, -1, 0, 1), 0);
  EXPECT_EQ(PostSoundEvent(ZV_EVENTS_FROM_TASK, 7, -2, 0, 1), 1);
  int32_t t, a, b, c;
  // Reading an event returns its message to the hook's pool, so one more hook post (5000) succeeds
  // and the next one (5001) is dropped.
  ASSERT_EQ(FetchSoundEvent(&t, &a, &b, &c), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(PostSoundEvent(ZV_EVENTS_FROM_HOOK, 6, 5000, 0, 1), 1);
  EXPECT_EQ(PostSoundEvent(ZV_EVENTS_FROM_HOOK, 6, 5001, 0, 1), 0);
  int count = 1;
  int32_t last = 0;
  while (FetchSoundEvent(&t, &a, &b, &c)) {
    count++;
    last = a;
  }
  // The count began at 1 for the event already read, so the total is a full pool of hook events,
  // plus the task's event, plus 5000.
  EXPECT_EQ(count, ZV_SOUND_EVENT_POOL + 2);
  EXPECT_EQ(last, 5000);
}

TEST(SoundEventPools, NothingIsSentWhileThePoolsAreClosed) {
  { Pools pools; }
  // Once the pools are closed, a post returns 0 whatever the sender value, and a fetch finds
  // nothing.
  EXPECT_EQ(PostSoundEvent(ZV_EVENTS_FROM_HOOK, 5, 1, 0, 1), 0);
  EXPECT_EQ(PostSoundEvent(2, 5, 1, 0, 1), 0);
  int32_t t, a, b, c;
  EXPECT_EQ(FetchSoundEvent(&t, &a, &b, &c), 0);
}

}  // namespace

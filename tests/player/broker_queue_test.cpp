#include <gtest/gtest.h>

#include <vector>

#include "player/broker.h"
#include "player/event_queue.h"
#include "player/exec_list.h"
#include "platform/system/system_time.h"

namespace {

class BrokerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetBroker(); }
  void TearDown() override {
    FreeAttributeHandlers();
    ResetBroker();
  }
};

int volumeSeen = -1;
int SoundSet(VmThread*, const zvAttrRequest* r) {
  if (r->tag != ZVA_MASTER_VOLUME || AttrNumber(r) == nullptr) return 0;
  volumeSeen = *AttrNumber(r);
  return 1;
}
int TextGet(VmThread*, const zvAttrRequest* r) {
  if (r->tag != ZVA_CURSOR_X || AttrNumber(r) == nullptr) return 0;
  *AttrNumber(r) = 77;
  return 1;
}

TEST_F(BrokerTest, CallbackDepthCountsUpAndDown) {
  EXPECT_EQ(SetAttributes(nullptr, {{ZVA_CALLBACK_DEPTH, 1}, {ZVA_CALLBACK_DEPTH, 1}, {ZVA_CALLBACK_DEPTH, 0}}), 3);
  int32_t depth = -1;
  EXPECT_EQ(GetAttribute(nullptr, ZVA_CALLBACK_DEPTH, &depth), 1);
  EXPECT_EQ(depth, 1);
}

TEST_F(BrokerTest, UnownedTagsAreNotCountedAndResultsStayUntouched) {
  EXPECT_EQ(SetAttributes(nullptr, {{ZVA_QUIET, 1}, {99, 5}}), 1);
  int32_t exitOnError = 1234;
  EXPECT_EQ(GetAttribute(nullptr, ZVA_EXIT_ON_ERROR, &exitOnError), 0);
  EXPECT_EQ(exitOnError, 1234);
  // Before the chains exist, a library's tag goes nowhere.
  volumeSeen = -1;
  EXPECT_EQ(SetAttribute(nullptr, ZVA_MASTER_VOLUME, 40), 0);
  EXPECT_EQ(volumeSeen, -1);
}

TEST_F(BrokerTest, HandlersTakeTheirTagsInListOrder) {
  ASSERT_EQ(AddSetHandler(SoundSet), 0);
  ASSERT_EQ(AddGetHandler(TextGet), 0);
  EXPECT_EQ(SetAttribute(nullptr, ZVA_MASTER_VOLUME, 40), 1);
  EXPECT_EQ(volumeSeen, 40);
  int32_t x = 0, timeout = 0;
  EXPECT_EQ(GetAttributes(nullptr, {{ZVA_CURSOR_X, &x}, {ZVA_EVENT_TIMEOUT, &timeout}}), 2);
  EXPECT_EQ(x, 77);
  EXPECT_EQ(timeout, 1500);
  // A list may set a tag and read it back later in the same call.
  int32_t quiet = 0;
  ASSERT_EQ(SetAttribute(nullptr, ZVA_QUIET, 1), 1);
  EXPECT_EQ(GetAttribute(nullptr, ZVA_QUIET, &quiet), 1);
  EXPECT_EQ(quiet, 1);
}

// Every request a handler sees, with the payload type it came with, and
// the number a number request held during the call (its storage is the
// caller's, gone once the call returns).
std::vector<zvAttrRequest> Seen;
std::vector<int32_t> SeenNumbers;
int Watch(VmThread*, const zvAttrRequest* r) {
  Seen.push_back(*r);
  SeenNumbers.push_back(AttrNumber(r) != nullptr ? *AttrNumber(r) : -1);
  return 0;
}

// A request whose payload is not its tag's type reaches no handler and
// leaves the caller's storage alone: a 32-bit slot is never handed out as a
// pointer, a two-number answer or a name.
TEST_F(BrokerTest, PayloadsOfAnotherTypeReachNoHandler) {
  ASSERT_EQ(AddGetHandler(Watch), 0);
  ASSERT_EQ(AddSetHandler(Watch), 0);
  int32_t slot = 1234;
  for (uint32_t tag : std::initializer_list<uint32_t>{ZVA_LINE_RANGES, ZVA_SAMPLE_TYPE, ZVA_SAMPLE_POSITION,
                                                      ZVA_MUSIC_FORMAT, ZVA_MUSIC_TYPE, 28, 99}) {
    EXPECT_EQ(GetAttribute(nullptr, tag, &slot), 0) << tag;
    EXPECT_EQ(GetAttributes(nullptr, {{tag, &slot}}), 0) << tag;
    EXPECT_EQ(SetAttribute(nullptr, tag, 5), 0) << tag;
  }
  EXPECT_EQ(slot, 1234);
  zvObjectQuery object{7, 1234};
  zvSamplePosition position{7, 1234, 1234};
  zvMusicFormat format{7, nullptr};
  zvLineRange* lines = nullptr;
  EXPECT_EQ(GetAttribute(nullptr, ZVA_SAMPLE_POSITION, &object), 0);
  EXPECT_EQ(GetAttribute(nullptr, ZVA_MUSIC_FORMAT, &position), 0);
  EXPECT_EQ(GetAttribute(nullptr, ZVA_SAMPLE_TYPE, &format), 0);
  EXPECT_EQ(GetAttribute(nullptr, ZVA_QUIET, &lines), 0);
  EXPECT_EQ(SetAttribute(nullptr, ZVA_QUIET, lines), 0);
  EXPECT_TRUE(Seen.empty());
  EXPECT_EQ(zvBroker.QuietFlag, 0);
  // The right types pass, each in its own member.
  EXPECT_EQ(GetAttribute(nullptr, ZVA_SAMPLE_POSITION, &position), 0);
  EXPECT_EQ(GetAttribute(nullptr, ZVA_MUSIC_FORMAT, &format), 0);
  EXPECT_EQ(GetAttribute(nullptr, ZVA_MUSIC_TYPE, &object), 0);
  EXPECT_EQ(SetAttribute(nullptr, ZVA_NOSOUND, 1), 0);
  ASSERT_EQ(Seen.size(), 4u);
  EXPECT_EQ(AttrSamplePosition(&Seen[0]), &position);
  EXPECT_EQ(AttrObject(&Seen[0]), nullptr);
  EXPECT_EQ(AttrMusicFormat(&Seen[1]), &format);
  EXPECT_EQ(AttrNumber(&Seen[1]), nullptr);
  EXPECT_EQ(AttrObject(&Seen[2]), &object);
  ASSERT_NE(AttrNumber(&Seen[3]), nullptr);
  EXPECT_EQ(SeenNumbers[3], 1);
  Seen.clear();
  SeenNumbers.clear();
}

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBroker();
    ASSERT_EQ(CreateEventQueue(), 0);
  }
  void TearDown() override { FreeEventQueue(); }
};

TEST_F(QueueTest, The257thEventIsDropped) {
  for (int i = 0; i < 257; i++) QueueEvent(ZV_EVENT_KEY, 1, 0, i);
  EXPECT_EQ(EventQueue.count, 256);
  zvInputEvent e;
  EXPECT_EQ(ReadQueuedEvent(nullptr, 255, &e), 256);
  EXPECT_EQ(e.c, 255);
  EXPECT_EQ(ReadQueuedEvent(nullptr, 256, &e), 0);
}

TEST_F(QueueTest, RemovingAPrefixKeepsTheOrder) {
  for (int i = 0; i < 3; i++) QueueEvent(ZV_EVENT_LEFT_MOUSE, i, i, 1);
  RemoveQueuedEvents(nullptr, 0, 1);
  ASSERT_EQ(EventQueue.count, 2);
  zvInputEvent e;
  ASSERT_EQ(ReadQueuedEvent(nullptr, 0, &e), 1);
  EXPECT_EQ(e.a, 1);
  EXPECT_EQ(ReadQueuedEvent(nullptr, 2, &e), 0);  // i equal to the count
  RemoveQueuedEvents(nullptr, 300, 1);             // out of range: nothing changes
  EXPECT_EQ(EventQueue.count, 2);
  RemoveQueuedEvents(nullptr, EventQueue.count - 1, 0);
  EXPECT_EQ(EventQueue.count, 0);
  QueueEvent(ZV_EVENT_CLOSE, 0, 0, 0);
  RemoveQueuedEvents(nullptr, -1, 1);
  EXPECT_EQ(EventQueue.count, 0);
}

TEST_F(QueueTest, StaleEntriesExpire) {
  QueueEvent(ZV_EVENT_KEY, 1, 0, 1);
  QueueEvent(ZV_EVENT_KEY, 1, 0, 2);
  QueueEvent(ZV_EVENT_KEY, 1, 0, 3);
  zvTimeVal now;
  GetSystemTime(&now);
  // Age the first two entries by 2 s and 1 s.
  EventQueue.entries[0].seconds = now.seconds - 2;
  EventQueue.entries[1].seconds = now.seconds - 1;
  ExpireQueuedEvents();
  ASSERT_EQ(EventQueue.count, 2);
  zvInputEvent e;
  ASSERT_EQ(ReadQueuedEvent(nullptr, 0, &e), 1);
  EXPECT_EQ(e.c, 2);
}

TEST_F(QueueTest, TakingAndAddingKeepTheOrderPastTheArraysEnd) {
  // Removing a prefix only moves the start; appending at the array's end
  // moves the entries to the front first.
  int next = 0, oldest = 0;
  for (int round = 0; round < 5; round++) {
    while (EventQueue.count < 200) QueueEvent(ZV_EVENT_KEY, 1, 0, next++);
    RemoveQueuedEvents(nullptr, 149, 1);
    oldest += 150;
  }
  while (EventQueue.count < ZV_EVENT_QUEUE_SIZE) QueueEvent(ZV_EVENT_KEY, 1, 0, next++);
  QueueEvent(ZV_EVENT_KEY, 1, 0, -1);  // full: dropped
  zvInputEvent e;
  for (int i = 0; i < ZV_EVENT_QUEUE_SIZE; i++) {
    ASSERT_EQ(ReadQueuedEvent(nullptr, i, &e), i + 1);
    ASSERT_EQ(e.c, oldest + i) << i;
  }
  EXPECT_EQ(ReadQueuedEvent(nullptr, ZV_EVENT_QUEUE_SIZE, &e), 0);
}

struct Item {
  zvNode node;
  int value;
};

TEST(ExecList, InsertAndRemoveAtBothEnds) {
  zvList list;
  InitList(&list);
  EXPECT_TRUE(IsListEmpty(&list));
  EXPECT_EQ(RemoveHeadNode(&list), nullptr);
  EXPECT_EQ(RemoveTailNode(&list), nullptr);
  Item a{{}, 1}, b{{}, 2}, c{{}, 3};
  AddTailNode(&list, &b.node);
  InsertNode(&list, &a.node, nullptr);  // at the head
  InsertNode(&list, &c.node, &b.node);  // behind b
  std::vector<int> seen;
  for (zvNode* n = list.head; n->succ != nullptr; n = n->succ) seen.push_back(reinterpret_cast<Item*>(n)->value);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  RemoveNode(&b.node);
  EXPECT_EQ(RemoveTailNode(&list), &c.node);
  EXPECT_EQ(RemoveHeadNode(&list), &a.node);
  EXPECT_TRUE(IsListEmpty(&list));
}

}  // namespace

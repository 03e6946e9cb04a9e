// The collector and the machine's memory: reachability, weak tables,
// finalizers, byte accounting and thresholds, and the stack, frame array and
// text buffer that grow and shrink.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/vm/support/store_machine.h"
#include "vm/call.h"
#include "vm/error.h"
#include "vm/table.h"

namespace {

// What the finalizers saw, reset by each test.
struct FinalizerLog {
  // Each finalizer call appends the userdata it received, in call order; a repeated call would add
  // a duplicate, so tests compare sizes and use a set to check that the entries are distinct.
  std::vector<VmUserdata*> calls;
  // Runs parallel to calls, holding the thread's hooksAllowed as each finalizer saw it.
  std::vector<int> hooksAllowed;
  int raiseFrom = 0;  // finalizers raise 1173 while calls.size() >= raiseFrom > 0
  bool resurrect = false;  // finalizers store their userdata at registry[1]
};
// A plain global, because RecordFinalizer is registered as a bare function pointer and has nowhere
// else to keep state.
FinalizerLog finalizerLog;

// Checks that it gets exactly one argument, the userdata, and logs it. Raising comes last, so a
// failing call is still counted. With raiseFrom 2, the first call returns normally and the second
// logs itself and then raises 1173.
VmCommandResult RecordFinalizer(VmThread* L) {
  EXPECT_EQ(L->top - L->base, 1);
  EXPECT_EQ(L->base->tag, VM_TUSERDATA);
  finalizerLog.calls.push_back(VmValueUserdata(L->base));
  finalizerLog.hooksAllowed.push_back(L->hooksAllowed);
  // Storing the value in registry slot 1 makes the object reachable again from inside its own
  // finalizer.
  if (finalizerLog.resurrect) *VmTableSetInt(L, VmRegistry(L), 1) = *L->base;
  if (finalizerLog.raiseFrom > 0 && int(finalizerLog.calls.size()) >= finalizerLog.raiseFrom) VmRaiseError(L, 1173);
  return 0;
}

class Collector : public StoreMachine {
 protected:
  void SetUp() override {
    // Each test starts with an empty log, raising off (raiseFrom 0) and resurrection off.
    finalizerLog = FinalizerLog();
    StoreMachine::SetUp();
  }
  // A metatable with "__gc", kept in slot i.
  VmTable* FinalizerMetatable(int i) {
    // The slot anchors the metatable, so its __gc entry survives collections while the userdata
    // that use it are dropped.
    VmTable* mt = NewTable(i);
    SetField(mt, "__gc", Function(RecordFinalizer));
    return mt;
  }
  VmUserdata* NewUserdata(VmTable* mt, size_t size = 16) {
    VmUserdata* u = VmNewUserdataBlock(L, size);
    // With nullptr, the block keeps whatever metatable VmNewUserdataBlock gave it.
    if (mt != nullptr) u->metatable = mt;
    return u;
  }
  // A table whose metatable has the given "__mode", kept in slot i.
  VmTable* WeakTable(int i, const char* mode) {
    VmTable* t = NewTable(i);
    // Nothing but t->metatable references this metatable, so it lives exactly as long as the weak
    // table.
    VmTable* mt = VmCreateTable(L, 0, 0);
    t->metatable = mt;
    SetField(mt, "__mode", Str(mode));
    return t;
  }
  // Counts the entries that VmTableNext still yields, using slot 30 as the iteration key, starting
  // from nil. Slot 30 is overwritten, and errors are caught by Run and expected to be 0.
  size_t EntryCount(VmTable* t) {
    size_t n = 0;
    VmValue* slot = S(30);
    VmSetNil(slot);
    EXPECT_EQ(Run([&] {
      while (VmTableNext(L, t, slot)) n++;
    }), 0);
    return n;
  }
  // Returns Run's status: 0, or the code a finalizer raised (for example 1173).
  int32_t Collect() {
    return Run([&] { VmCollectGarbage(L); });
  }
};

// Only the ten tables that were created without being stored are unreachable. The child of kept,
// the function value and the registry entry must all survive, and every survivor must end with its
// mark bit cleared.
TEST_F(Collector, ReachableObjectsSurviveAndTheRestIsFreed) {
  VmTable* kept = NewTable(0);
  SetField(kept, "child", TableValue(VmCreateTable(L, 0, 0)));
  SetField(kept, "fn", Function(RecordFinalizer));
  VmTable* registry = VmRegistry(L);
  *VmTableSetInt(L, registry, 1) = TableValue(VmCreateTable(L, 2, 1));
  for (int i = 0; i < 10; i++) VmCreateTable(L, 4, 2);
  size_t objects = 0;
  for (VmObject* o = L->global->objects; o != nullptr; o = o->next) objects++;
  ASSERT_EQ(Collect(), 0);
  size_t after = 0;
  for (VmObject* o = L->global->objects; o != nullptr; o = o->next) {
    after++;
    EXPECT_EQ(o->mark & VM_MARK_MARKED, 0) << "survivors are unmarked";
  }
  // The list shrinks by exactly the ten unanchored tables.
  EXPECT_EQ(objects - after, 10u);
  EXPECT_EQ(GetField(kept, "child")->tag, VM_TTABLE);
  EXPECT_EQ(GetField(kept, "fn")->tag, VM_TFUNCTION);
  EXPECT_EQ(VmTableGetInt(registry, 1)->tag, VM_TTABLE);
}

// After a collection, the threshold is twice the live bytes. Freeing garbage of every kind must
// subtract exactly what allocating it added, or the count would not return to the baseline.
TEST_F(Collector, ByteCountReturnsToTheBaselineAfterGarbageIsCollected) {
  ASSERT_EQ(Collect(), 0);
  uint64_t baseline = Allocated();
  // For example, a baseline of 5000 bytes gives a threshold of 10000.
  EXPECT_EQ(L->global->gcThreshold, 2 * baseline);
  // Garbage of every kind: tables with both parts, closures with closed
  // upvalues, a prototype with its arrays, userdata and strings.
  for (int round = 0; round < 3; round++) {
    VmTable* t = VmCreateTable(L, 8, 3);
    // Keys 3, 6, … 120 lie mostly beyond the initial array size of 8.
    for (int i = 1; i <= 40; i++) *VmTableSetInt(L, t, i * 3) = Num(i);
    VmValue key = Str("garbage key");
    *VmTableSet(L, t, &key) = TableValue(VmCreateTable(L, 1, 1));
    VmNewNativeClosure(L, 3);
    VmProto* p = VmNewProto(L);
    p->constants = static_cast<VmValue*>(VmAllocArray(L, 2, sizeof(VmValue)));
    p->constantCount = 2;
    p->constants[0] = Str("constant");
    p->code = static_cast<VmInstruction*>(VmAllocArray(L, 5, sizeof(VmInstruction)));
    p->codeCount = 5;
    VmScriptClosure* c = VmNewScriptClosure(L, 2, &L->globals);
    c->proto = p;
    c->upvalues()[0] = VmFindUpvalue(L, S(5));
    c->upvalues()[1] = VmFindUpvalue(L, S(6));
    // Closes both upvalues, at slots 5 and 6, so their values move into upvalue objects that
    // become garbage together with the closure.
    VmCloseUpvalues(L, S(5));
    NewUserdata(nullptr, 100);
  }
  EXPECT_GT(Allocated(), baseline);
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(Allocated(), baseline);
}

TEST_F(Collector, ThresholdStartsAtFourTimesTheInitialAllocation) {
  VmThread* fresh = VmOpen();
  ASSERT_NE(fresh, nullptr);
  // A fresh machine starts at four times its initial bytes, and those bytes include at least the
  // thread and global structures.
  EXPECT_EQ(fresh->global->gcThreshold, 4 * fresh->global->allocatedBytes);
  EXPECT_GE(fresh->global->allocatedBytes, sizeof(VmThread) + sizeof(VmGlobal));
  VmClose(fresh);
}

TEST_F(Collector, CollectionStepRunsOnlyAtTheThreshold) {
  VmCreateTable(L, 0, 4);  // garbage
  uint64_t withGarbage = Allocated();
  // One byte below the threshold: the step must leave the garbage table alone.
  L->global->gcThreshold = withGarbage + 1;
  ASSERT_EQ(Run([&] { VmCollectionStep(L); }), 0);
  EXPECT_EQ(Allocated(), withGarbage);
  // With allocated equal to the threshold, the step collects and frees the table.
  L->global->gcThreshold = withGarbage;
  ASSERT_EQ(Run([&] { VmCollectionStep(L); }), 0);
  EXPECT_LT(Allocated(), withGarbage);
}

TEST_F(Collector, WeakKeysAndValuesLoseUnreachableObjectsOnly) {
  struct Case { const char* mode; bool dropsDeadKey; bool dropsDeadValue; };
  // "k" drops dead keys, "v" dead values and "kv" both; modes containing neither letter keep every
  // entry.
  const Case cases[] = {{"k", true, false}, {"v", false, true}, {"kv", true, true}, {"", false, false},
                        {"x", false, false}};
  for (const Case& c : cases) {
    VmTable* weak = WeakTable(0, c.mode);
    VmTable* live = NewTable(1);
    VmValue liveValue = TableValue(live);
    // These tables are referenced only by the weak table and by C++ locals, which the collector
    // does not see.
    VmValue deadKey = TableValue(VmCreateTable(L, 0, 0));
    VmValue deadValue = TableValue(VmCreateTable(L, 0, 0));
    *VmTableSet(L, weak, &deadKey) = Num(1);      // dead key, plain value
    SetField(weak, "deadvalue", deadValue);        // string key, dead value
    SetField(weak, "string", Str("a string value"));
    *VmTableSet(L, weak, &liveValue) = liveValue;  // both alive
    *VmTableSetInt(L, weak, 1) = deadValue;         // array part, dead value
    ASSERT_EQ(Collect(), 0);
    EXPECT_EQ(VmTableGet(weak, &deadKey)->tag == VM_TNIL, c.dropsDeadKey) << c.mode;
    EXPECT_EQ(GetField(weak, "deadvalue")->tag == VM_TNIL, c.dropsDeadValue) << c.mode;
    EXPECT_EQ(VmTableGetInt(weak, 1)->tag == VM_TNIL, c.dropsDeadValue) << c.mode;
    EXPECT_EQ(Text(GetField(weak, "string")), "a string value") << c.mode;
    EXPECT_EQ(VmTableGet(weak, &liveValue)->gc, live) << c.mode;
    // Five entries to start with; for example, "kv" drops one dead key and two dead values,
    // leaving 5 - 1 - 2 = 2.
    EXPECT_EQ(EntryCount(weak), 5u - c.dropsDeadKey - 2 * c.dropsDeadValue) << c.mode;
  }
}

// Strings are kept even when a table weak in both keys and values is their only holder.
TEST_F(Collector, StringsInWeakTablesSurvive) {
  VmTable* weak = WeakTable(0, "kv");
  VmValue key = Str("only a weak key");
  *VmTableSet(L, weak, &key) = Str("only a weak value");
  key = Nil();
  ASSERT_EQ(Collect(), 0);
  EXPECT_TRUE(IsInterned("only a weak key"));
  EXPECT_TRUE(IsInterned("only a weak value"));
  EXPECT_EQ(Text(GetField(weak, "only a weak key")), "only a weak value");
}

// The first collection sees the userdata in slot 1 and leaves it. Once it is dropped, the next
// collection calls the finalizer once with hooks off and restores hooksAllowed to 1 afterwards.
// The memory is freed only in the collection after that.
TEST_F(Collector, FinalizerRunsOnceInTheCollectionAfterTheUserdataIsDropped) {
  VmTable* mt = FinalizerMetatable(0);
  VmUserdata* u = NewUserdata(mt, 24);
  VmSetUserdata(S(1), u);
  ASSERT_EQ(Collect(), 0);
  EXPECT_TRUE(finalizerLog.calls.empty());
  VmSetNil(S(1));
  uint64_t before = Allocated();
  ASSERT_EQ(Collect(), 0);
  ASSERT_EQ(finalizerLog.calls.size(), 1u);
  EXPECT_EQ(finalizerLog.calls[0], u);
  EXPECT_EQ(finalizerLog.hooksAllowed[0], 0);
  EXPECT_EQ(L->hooksAllowed, 1);
  // It waited for its finalizer, so it still exists; the threshold leaves out its bytes.
  EXPECT_EQ(Allocated(), before);
  // For example, with A bytes counted, including the pending 24-byte block, the threshold becomes
  // 2A minus that block's size.
  EXPECT_EQ(L->global->gcThreshold, 2 * Allocated() - VmUserdataSize(24));
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(finalizerLog.calls.size(), 1u);
  // The following collection frees the block without calling the finalizer again.
  EXPECT_EQ(Allocated(), before - VmUserdataSize(24));
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(finalizerLog.calls.size(), 1u);
}

// Without a metatable, there is no wait: the block is freed in the same collection, and the global
// userdata list ends empty.
TEST_F(Collector, UserdataWithoutGcIsFreedAtOnce) {
  VmUserdata* u = NewUserdata(nullptr, 24);
  VmSetUserdata(S(1), u);
  ASSERT_EQ(Collect(), 0);
  uint64_t before = Allocated();
  VmSetNil(S(1));
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(Allocated(), before - VmUserdataSize(24));
  EXPECT_EQ(L->global->userdata, nullptr);
}

// The finalizer stores its object in registry slot 1. The object then survives the next
// collection, stays at the head of the userdata list, and is freed without another call once
// dropped; closing calls nothing more.
TEST_F(Collector, AResurrectedUserdataIsNotFinalizedAgain) {
  VmTable* mt = FinalizerMetatable(0);
  NewUserdata(mt);
  finalizerLog.resurrect = true;
  ASSERT_EQ(Collect(), 0);
  ASSERT_EQ(finalizerLog.calls.size(), 1u);
  // The finalizer brought its object back; it lives until dropped again.
  ASSERT_EQ(Collect(), 0);
  const VmValue* kept = VmTableGetInt(VmRegistry(L), 1);
  ASSERT_EQ(kept->tag, VM_TUSERDATA);
  EXPECT_EQ(VmValueUserdata(kept), finalizerLog.calls[0]);
  EXPECT_EQ(L->global->userdata, finalizerLog.calls[0]);
  *VmTableSetInt(L, VmRegistry(L), 1) = Nil();
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(L->global->userdata, nullptr);
  // Closing runs finalizers for userdata that remain, so the count is checked after VmClose.
  VmClose(L);
  L = nullptr;
  EXPECT_EQ(finalizerLog.calls.size(), 1u);
}

TEST_F(Collector, FinalizersOfLiveUserdataRunOnceAtClose) {
  VmTable* mt = FinalizerMetatable(0);
  for (int i = 0; i < 3; i++) VmSetUserdata(S(1 + i), NewUserdata(mt));
  // Never stored anywhere, so it is garbage at once.
  NewUserdata(mt);  // dropped: finalized by the collection below
  ASSERT_EQ(Collect(), 0);
  ASSERT_EQ(finalizerLog.calls.size(), 1u);
  VmClose(L);
  L = nullptr;
  EXPECT_EQ(finalizerLog.calls.size(), 4u);
  std::set<VmUserdata*> distinct(finalizerLog.calls.begin(), finalizerLog.calls.end());
  // Each of the four userdata is finalized exactly once: one by the collection, three at close.
  EXPECT_EQ(distinct.size(), 4u);
}

TEST_F(Collector, FailingFinalizersAtCloseDoNotStopTheOthers) {
  VmTable* mt = FinalizerMetatable(0);
  for (int i = 0; i < 4; i++) VmSetUserdata(S(1 + i), NewUserdata(mt));
  // Even though every finalizer raises, VmClose still calls all four.
  finalizerLog.raiseFrom = 1;  // every one raises
  VmClose(L);
  L = nullptr;
  EXPECT_EQ(finalizerLog.calls.size(), 4u);
}

// A raising finalizer ends the collection after its call, and Collect returns 1173. The other two
// stay pending and run in the next collection, making three calls in all.
TEST_F(Collector, AFailingFinalizerLeavesTheRestForTheNextCollection) {
  VmTable* mt = FinalizerMetatable(0);
  for (int i = 0; i < 3; i++) NewUserdata(mt);
  finalizerLog.raiseFrom = 1;
  EXPECT_EQ(Collect(), 1173);
  EXPECT_EQ(finalizerLog.calls.size(), 1u);
  finalizerLog.raiseFrom = 0;
  // What a protected call restores after an error.
  L->frame = L->frames;
  L->base = L->frame->base;
  L->top = L->base + kSlots;
  L->nativeNesting = 0;
  L->hooksAllowed = 1;
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(finalizerLog.calls.size(), 3u);
}

// The userdata is held only by the two weak tables. The "v" table loses it in the collection that
// finalizes it, while the "k" table keeps it until the collection after.
TEST_F(Collector, WeakValuesDropAFinalizedUserdataWeakKeysKeepItForItsFinalizer) {
  VmTable* mt = FinalizerMetatable(0);
  VmTable* byValue = WeakTable(1, "v");
  VmTable* byKey = WeakTable(2, "k");
  VmValue u;
  VmSetUserdata(&u, NewUserdata(mt));
  SetField(byValue, "u", u);
  *VmTableSet(L, byKey, &u) = Num(1);
  ASSERT_EQ(Collect(), 0);
  ASSERT_EQ(finalizerLog.calls.size(), 1u);
  EXPECT_EQ(GetField(byValue, "u")->tag, VM_TNIL);
  EXPECT_EQ(VmTableGet(byKey, &u)->n, 1);  // still there while it is finalized
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(EntryCount(byKey), 0u);
}

// A closure keeps alive its prototype's source, constants, nested prototypes, local and upvalue
// names, its globals table and its closed upvalue values; a native closure keeps its upvalue
// values.
TEST_F(Collector, ClosuresKeepTheirPrototypeGlobalsAndUpvalues) {
  VmProto* p = VmNewProto(L);
  p->source = VmInternText(L, "source name");
  p->constants = static_cast<VmValue*>(VmAllocArray(L, 1, sizeof(VmValue)));
  p->constantCount = 1;
  p->constants[0] = Str("a constant");
  p->nested = static_cast<VmProto**>(VmAllocArray(L, 1, sizeof(VmProto*)));
  p->nestedCount = 1;
  p->nested[0] = VmNewProto(L);
  p->locals = static_cast<VmLocalVar*>(VmAllocArray(L, 1, sizeof(VmLocalVar)));
  p->localCount = 1;
  p->locals[0].name = VmInternText(L, "local name");
  p->upvalueNames = static_cast<VmString**>(VmAllocArray(L, 1, sizeof(VmString*)));
  p->upvalueNameCount = 1;
  p->upvalueNames[0] = VmInternText(L, "upvalue name");
  VmValue globals = TableValue(VmCreateTable(L, 0, 0));
  VmScriptClosure* c = VmNewScriptClosure(L, 2, &globals);
  c->proto = p;
  VmSetFunction(S(0), c);
  *S(3) = Str("open upvalue value");
  c->upvalues()[0] = VmFindUpvalue(L, S(3));
  *S(4) = TableValue(VmCreateTable(L, 0, 0));
  c->upvalues()[1] = VmFindUpvalue(L, S(4));
  VmCloseUpvalues(L, S(4));  // the second becomes closed
  VmSetNil(S(4));
  // The open upvalue points at slot 3, which now holds nil, so nothing references "open upvalue
  // value".
  VmSetNil(S(3));  // the open one's slot now holds nil
  VmNativeClosure* n = VmNewNativeClosure(L, 1);
  n->upvalues()[0] = Str("native upvalue");
  VmSetFunction(S(1), n);
  ASSERT_EQ(Collect(), 0);
  for (const char* s : {"source name", "a constant", "local name", "upvalue name", "native upvalue"})
    EXPECT_TRUE(IsInterned(s)) << s;
  EXPECT_FALSE(IsInterned("open upvalue value"));
  // A closed upvalue's v points at its own value field, not at the stack.
  EXPECT_EQ(c->upvalues()[1]->v, &c->upvalues()[1]->value);
  EXPECT_EQ(c->upvalues()[1]->value.tag, VM_TTABLE);
  EXPECT_EQ(c->globals.tag, VM_TTABLE);
  VmSetNil(S(0));
  VmSetNil(S(1));
  // Closing from the stack's bottom closes every remaining open upvalue, so that nothing still
  // references the closures.
  VmCloseUpvalues(L, L->stack);
  ASSERT_EQ(Collect(), 0);
  EXPECT_FALSE(IsInterned("a constant"));
  EXPECT_FALSE(IsInterned("native upvalue"));
}

TEST_F(Collector, ClosuresHoldAtMost255Upvalues) {
  // 255 upvalues are allowed; 256, or a negative count, raises 1066.
  EXPECT_EQ(Run([&] { VmSetFunction(S(0), VmNewNativeClosure(L, 255)); }), 0);
  EXPECT_EQ(VmValueClosure(S(0))->upvalueCount, 255);
  EXPECT_EQ(Run([&] { VmNewNativeClosure(L, 256); }), 1066);
  EXPECT_EQ(Run([&] { VmNewScriptClosure(L, -1, &L->globals); }), 1066);
}

TEST_F(Collector, OpenUpvaluesAreSharedPerSlotAndKeptInOrder) {
  VmUpvalue* a = VmFindUpvalue(L, S(2));
  VmUpvalue* b = VmFindUpvalue(L, S(7));
  VmUpvalue* c = VmFindUpvalue(L, S(4));
  // A second lookup on the same slot returns the existing upvalue.
  EXPECT_EQ(VmFindUpvalue(L, S(4)), c);
  std::vector<VmUpvalue*> order;
  for (VmObject* o = L->openUpvalues; o != nullptr; o = o->next) order.push_back(static_cast<VmUpvalue*>(o));
  // The open list is ordered by slot from the highest down: slot 7, then 4, then 2.
  EXPECT_EQ(order, (std::vector<VmUpvalue*>{b, c, a}));
  *S(4) = Num(44);
  // Closes slots 4 and 7, which are at or above slot 3; the upvalue on slot 2 stays open and
  // becomes the head of the list.
  VmCloseUpvalues(L, S(3));
  EXPECT_EQ(L->openUpvalues, a);
  EXPECT_EQ(c->v, &c->value);
  EXPECT_EQ(c->value.n, 44);
  *S(4) = Num(0);
  // The closed copy keeps 44 after the stack slot changes.
  EXPECT_EQ(c->v->n, 44);
  EXPECT_EQ(a->v, S(2));
}

TEST_F(Collector, GrowingTheStackMovesOpenUpvaluesAndFrames) {
  // The stack opens at 45 slots, so 90 is one doubling.
  ASSERT_EQ(L->stackSize, 90);  // the fixture's slots needed one doubling
  *S(3) = Num(33);
  VmUpvalue* u = VmFindUpvalue(L, S(3));
  ptrdiff_t top = L->top - L->stack;
  ASSERT_EQ(Run([&] { VmGrowStack(L, 10); }), 0);  // n within the size: doubles
  EXPECT_EQ(L->stackSize, 180);
  ASSERT_EQ(Run([&] { VmGrowStack(L, 200); }), 0);  // else size + n + 5
  // 200 exceeds 180, so the new size is 180 + 200 + 5 = 385.
  EXPECT_EQ(L->stackSize, 385);
  // stackLast sits six slots below the end: 385 - 6 = 379, as 45 - 6 = 39 at open.
  EXPECT_EQ(L->stackLast, L->stack + 379);
  // top, base, the frames and open upvalues are moved to the new array at the same offsets.
  EXPECT_EQ(L->top - L->stack, top);
  EXPECT_EQ(L->base, L->stack + 1);
  EXPECT_EQ(L->frames[0].base, L->base);
  EXPECT_EQ(L->frames[0].top, L->base + 20);
  EXPECT_EQ(u->v, S(3));
  EXPECT_EQ(u->v->n, 33);
  // New slots start out nil.
  EXPECT_EQ(L->stack[L->stackSize - 1].tag, VM_TNIL);
}

TEST_F(Collector, CollectionHalvesAStackAndFrameArrayThatAreLittleUsed) {
  L->top = L->base + 2;  // 21 slots in use, up to the frame top
  ASSERT_EQ(Run([&] { VmReallocStack(L, 400); }), 0);
  ASSERT_EQ(Run([&] { VmReallocFrames(L, 64); }), 0);
  ASSERT_EQ(Collect(), 0);
  // One collection halves the stack, 400 to 200, and the frame array, 64 to 32.
  EXPECT_EQ(L->stackSize, 200);
  EXPECT_EQ(L->frameCount, 32);
  ASSERT_EQ(Collect(), 0);
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(L->stackSize, 50);   // 100 was still above 90
  EXPECT_EQ(L->frameCount, 16);  // not above 16
  EXPECT_EQ(L->stackLast, L->stack + 44);
  EXPECT_EQ(L->framesEnd, L->frames + 16);
  EXPECT_EQ(L->frames[0].base, L->base);
  // Restores the fixture's full top.
  L->top = L->base + kSlots;
}

TEST_F(Collector, SlotsAboveTheTopUpToTheFrameTopAreCleared) {
  // Slots from top up to the frame top hold nothing live, so the collector sets them to nil.
  L->top = L->base + 2;
  VmSetNumber(S(5), 5);
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(S(5)->tag, VM_TNIL);
  L->top = L->base + kSlots;
}

TEST_F(Collector, FrameArrayDoublesUpToTheLimit) {
  // Fills every frame with copies of frame 0, so that pointing frame at the last entry leaves no
  // uninitialized frames.
  for (int i = 1; i < L->frameCount; i++) L->frames[i] = L->frames[0];
  L->frame = L->framesEnd - 1;
  ASSERT_EQ(Run([&] { VmGrowFrames(L); }), 0);
  EXPECT_EQ(L->frameCount, 16);
  // Growing from 8 to 16 frames keeps frame at the same index, 7.
  EXPECT_EQ(L->frame, L->frames + 7);
  ASSERT_EQ(Run([&] { VmReallocFrames(L, VM_MAX_FRAMES); }), 0);
  for (int i = 1; i < L->frameCount; i++) L->frames[i] = L->frames[0];
  L->frame = L->framesEnd - 1;
  // Growing past VM_MAX_FRAMES still doubles the array once but raises 1134.
  EXPECT_EQ(Run([&] { VmGrowFrames(L); }), 1134);
  EXPECT_EQ(L->frameCount, 2 * VM_MAX_FRAMES);
  for (int i = 1; i < L->frameCount; i++) L->frames[i] = L->frames[0];
  L->frame = L->framesEnd - 1;
  // At 2 * VM_MAX_FRAMES, growth stops and each attempt only raises.
  EXPECT_EQ(Run([&] { VmGrowFrames(L); }), 1134);  // no further growth
  EXPECT_EQ(L->frameCount, 2 * VM_MAX_FRAMES);
  // Puts frame back at frame 0 before the test ends.
  L->frame = L->frames;
}

TEST_F(Collector, TextBufferGrowsOnDemandAndHalvesAfterCollections) {
  char* buf = nullptr;
  ASSERT_EQ(Run([&] { buf = VmTextBuffer(L, 1000); }), 0);
  ASSERT_NE(buf, nullptr);
  std::memset(buf, 'x', 1000);
  EXPECT_EQ(L->global->textBufferSize, 1000u);
  // Each collection halves the size with integer division (125 / 2 = 62), and the fifth collection
  // leaves it at 62.
  const size_t sizes[] = {500, 250, 125, 62, 62};
  for (size_t expected : sizes) {
    ASSERT_EQ(Collect(), 0);
    EXPECT_EQ(L->global->textBufferSize, expected);
  }
}

// VmRealloc changes the count by new size minus old. Requests that are too large, including array
// sizes whose product overflows, raise 1000. With no thread it returns nullptr instead of raising.
// Failed requests leave the count unchanged.
TEST_F(Collector, AllocatorCountsBytesAndRefusesImpossibleSizes) {
  uint64_t before = Allocated();
  void* p = VmRealloc(L, nullptr, 0, 100);
  EXPECT_EQ(Allocated(), before + 100);
  p = VmRealloc(L, p, 100, 40);
  EXPECT_EQ(Allocated(), before + 40);
  VmFree(L, p, 40);
  EXPECT_EQ(Allocated(), before);
  EXPECT_EQ(Run([&] { VmRealloc(L, nullptr, 0, 4294967293u); }), 1000);
  // (SIZE_MAX / 8) * 16 does not fit in size_t.
  EXPECT_EQ(Run([&] { VmAllocArray(L, SIZE_MAX / 8, 16); }), 1000);
  EXPECT_EQ(Run([&] { VmReallocArray(L, nullptr, 0, SIZE_MAX / 2, 4); }), 1000);
  EXPECT_EQ(VmRealloc(nullptr, nullptr, 0, 4294967293u), nullptr);
  // 0 makes the next allocation fail; -1 turns forced failure off.
  vmAllocFailAfter = 0;
  EXPECT_EQ(Run([&] { VmRealloc(L, nullptr, 0, 10); }), 1000);
  vmAllocFailAfter = -1;
  EXPECT_EQ(Allocated(), before);
}

// Fails the nth allocation of VmOpen for n = 0, 1, 2 … until an open succeeds, and requires more
// than ten failed opens before that success.
TEST(MachineOpen, FailedAllocationsAtEveryPointLeaveNothingBehind) {
  int failures = 0;
  for (int64_t n = 0; n < 200; n++) {
    vmAllocFailAfter = n;
    VmThread* L = VmOpen();
    vmAllocFailAfter = -1;
    if (L == nullptr) {
      failures++;
      continue;
    }
    // A successful open has 24 strings interned.
    EXPECT_EQ(L->global->strings.count, 24u);
    VmClose(L);
    break;
  }
  EXPECT_GT(failures, 10);
}

TEST(MachineOpen, ResetsTheEngineGlobals) {
  vmEngine.LastError = 1173;
  vmEngine.CurrentLine = 12;
  VmThread* L = VmOpen();
  ASSERT_NE(L, nullptr);
  // VmOpen clears LastError and sets CurrentLine to -1, whatever the globals held before.
  EXPECT_EQ(vmEngine.LastError, 0);
  EXPECT_EQ(vmEngine.CurrentLine, -1);
  EXPECT_EQ(L->hooksAllowed, 1);
  EXPECT_EQ(L->hookMask, 0);
  EXPECT_EQ(L->global->mainThread, L);
  EXPECT_EQ(L->errorJump, nullptr);
  // A stack of 45 slots with five spare, frame 0 native over slot 0.
  EXPECT_EQ(L->stackSize, 45);
  EXPECT_EQ(L->stackLast, L->stack + 39);
  EXPECT_EQ(L->frameCount, 8);
  EXPECT_EQ(L->frame, L->frames);
  EXPECT_EQ(L->framesEnd, L->frames + 8);
  EXPECT_EQ(L->frames[0].state, VM_FRAME_NATIVE);
  EXPECT_EQ(L->stack[0].tag, VM_TNIL);
  EXPECT_EQ(L->frames[0].base, L->stack + 1);
  EXPECT_EQ(L->base, L->stack + 1);
  EXPECT_EQ(L->top, L->stack + 1);
  // Frame 0's top is 20 slots above its base.
  EXPECT_EQ(L->frames[0].top, L->stack + 21);
  VmClose(L);
}

TEST_F(Collector, CloseFreesOpenUpvaluesAndPendingObjects) {
  VmFindUpvalue(L, S(1));
  VmFindUpvalue(L, S(2));
  // The only userdata with a finalizer, kept live in slot 3, is finalized once at close.
  VmSetUserdata(S(3), NewUserdata(FinalizerMetatable(4)));
  VmNewThreadObject(L);
  VmClose(L);  // the leak checker sees anything left
  L = nullptr;
  EXPECT_EQ(finalizerLog.calls.size(), 1u);
}

// A thread object reachable from slot 0 keeps the values on its own stack alive. Once dropped, it
// is swept and the string goes with it.
TEST_F(Collector, OtherThreadsAreMarkedThroughValuesAndSwept) {
  VmThread* th = VmNewThreadObject(L);
  VmSetThread(S(0), th);
  *th->top++ = Str("on the other stack");
  ASSERT_EQ(Collect(), 0);
  EXPECT_TRUE(IsInterned("on the other stack"));
  VmSetNil(S(0));
  ASSERT_EQ(Collect(), 0);
  EXPECT_FALSE(IsInterned("on the other stack"));
}

}  // namespace

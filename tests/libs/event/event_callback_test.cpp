// The message tables of InvokeEventCallback that the dispatcher's own
// sources do not reach: ARexx commands split into their arguments, the
// handler's reply, and the sound events' fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "libs/event/event_state.h"
#include "tests/libs/support/event_machine.h"
#include "vm/aux.h"

namespace {

// FunctionRef reads the name from the globals without metamethods and stores the value under a
// registry reference, which is the number a message's function field expects.
class EventCallback : public EventMachine {
 protected:
  // A reference to the global function of that name.
  int32_t FunctionRef(const char* name) {
    VmPushString(L, name);
    VmRawGet(L, VM_GLOBALSINDEX);
    return CreateRef(L, VM_REGISTRYINDEX);
  }
};

TEST_F(EventCallback, ARexxCommandsAreSplitAtBlanksOutsideQuotes) {
  ASSERT_EQ(RunWithLabels(R"(
function rexx(m)
  command = m.command
  args = m.args
  rawargs = m.rawargs
  argc = m.argc
  return "ok " .. m.command
end
function wrong(m) return {} end
)"),
            0);
  // Lines and replies are taken whole: a NUL is a byte like any other.
  struct Case {
    std::string command;
    std::string name;
    std::string args;
    std::string rawargs;
    double argc;
  } cases[] = {
    {"PLAY a \"b c\" d", "PLAY", std::string("a\0b c\0d", 7), "a \"b c\" d", 3},
    {"STOP", "STOP", "", "", 0},
    {"GO ", "GO", "", "", 1},
    {"SAY \"one two\"", "SAY", "one two", "\"one two\"", 1},
    {"X a  b", "X", std::string("a\0\0b", 4), "a  b", 3},
    {std::string("X\0Y tail", 8), std::string("X\0Y", 3), "tail", "tail", 1},
    {std::string("GO a\0b", 6), "GO", std::string("a\0b", 3), std::string("a\0b", 3), 1},
  };
  // Words are split at blanks outside double quotes and joined with NUL bytes: "X a  b" has an
  // empty word between its two blanks, so args is a, empty, b and argc 3, while "GO " counts one
  // word yet passes empty args. The command name ends at the first blank, so an embedded NUL stays
  // inside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    zvEventMessage m{};
    m.kind = ZV_MSG_AREXX;
    m.actionName = ZV_ON_AREXX_ACTION;
    std::strcpy(m.action, "OnARexx");
    m.function = FunctionRef("rexx");
    m.userdata = -1;
    // The command is given as pointer and length rather than as a C string, so embedded NULs reach
    // the splitting.
    m.rexxCommand = c.command.data();
    m.rexxCommandLength = c.command.size();
    ASSERT_EQ(InvokeEventCallback(L, &m), 0);
    EXPECT_EQ(GlobalBytes("command"), ZStr(c.name));
    EXPECT_EQ(GlobalBytes("args"), ZStr(c.args));
    EXPECT_EQ(GlobalBytes("rawargs"), ZStr(c.rawargs));
    EXPECT_EQ(GlobalBytes("argc"), ZNum(c.argc));
    ASSERT_NE(m.rexxReply, nullptr);
    EXPECT_EQ(std::string(m.rexxReply, m.rexxReplyLength), "ok " + c.name);
    // The reply buffer, built from the string the handler returns, belongs to the caller and is
    // released with free.
    std::free(m.rexxReply);
  }
  zvEventMessage m{};
  m.kind = ZV_MSG_AREXX;
  m.actionName = ZV_ON_AREXX_ACTION;
  m.function = FunctionRef("wrong");
  m.userdata = -1;
  m.rexxCommand = "PING";
  m.rexxCommandLength = 4;
  // A handler that returns a table instead of a string makes the call fail with 1258, and no reply
  // is allocated.
  EXPECT_EQ(InvokeEventCallback(L, &m), 1258);
  EXPECT_EQ(m.rexxReply, nullptr);
}

TEST_F(EventCallback, SoundMessagesCarryTimeAndStartsButMusicEndsDoNot) {
  ASSERT_EQ(RunWithLabels(R"(
function snd(m) seen = m.action .. " " .. m.id .. " " .. GetType(RawGet(m, "time")) .. " " .. GetType(RawGet(m, "starts")) end
)"),
            0);
  struct Case {
    zvActionName action;
    const char* seen;
  } cases[] = {
    {ZV_ON_SAMPLE_END_ACTION, "OnSampleEnd 4 2 2"},
    {ZV_ON_SAMPLE_LOOP_ACTION, "OnSampleLoop 4 2 2"},
    {ZV_ON_MUSIC_END_ACTION, "OnMusicEnd 4 0 0"},
  };
  for (const Case& c : cases) {
    zvEventMessage m{};
    m.kind = ZV_MSG_SOUND;
    m.actionName = c.action;
    std::strcpy(m.action, ActionText(c.action));
    m.function = FunctionRef("snd");
    m.userdata = -1;
    m.id = 4;
    // Only the type codes of time and starts reach the log, so these values matter only by being
    // present; sample end and loop messages carry both fields, music end carries neither.
    m.soundTime = 100;
    m.soundStarts = 2;
    ASSERT_EQ(InvokeEventCallback(L, &m), 0);
    EXPECT_EQ(GlobalBytes("seen"), ZStr(c.seen));
  }
}

}  // namespace

// Calling a script function for an event: one table describes the event,
// the function gets it as its one argument through a protected call.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "libs/event/event_state.h"
#include "libs/event/rexx_arguments.h"
#include "player/broker.h"
#include "platform/display/host_values.h"
#include "vm/aux.h"
#include "vm/state.h"

// The field names and action names of the messages, made once per machine
// and kept in a registry table, so that a callback does not look each of
// them up among the machine's strings again.
enum zvFieldName {
  ZV_F_ACTION, ZV_F_KEY, ZV_F_ID, ZV_F_X, ZV_F_Y, ZV_F_WIDTH, ZV_F_HEIGHT, ZV_F_MOUSEDOWN, ZV_F_RIGHTMOUSEDOWN,
  ZV_F_TIME, ZV_F_STARTS, ZV_F_COMMAND, ZV_F_ARGS, ZV_F_RAWARGS, ZV_F_ARGC, ZV_F_USERDATA, ZV_FIELD_COUNT
};
static const char* const kFieldNames[ZV_FIELD_COUNT] = {
    "action", "key", "id", "x", "y", "width", "height", "mousedown", "rightmousedown", "time", "starts",
    "command", "args", "rawargs", "argc", "userdata"};
static const char* const kActionNames[ZV_ACTION_COUNT] = {
    "OnKeyDown", "OnKeyUp", "OnMouseDown", "OnMouseUp", "OnRightMouseDown", "OnRightMouseUp", "OnMouseOver",
    "OnMouseOut", "OnMouseMove", "Interval", "Timeout", "CloseWindow", "MoveWindow", "SizeWindow",
    "ActiveWindow", "InactiveWindow", "HideWindow", "ShowWindow", "OnSampleLoop", "OnSampleEnd", "OnMusicEnd",
    "OnARexx"};

const char* ActionText(int action) { return action >= 0 && action < ZV_ACTION_COUNT ? kActionNames[action] : ""; }

static int32_t NamesRef = -1;
// Stack index of the names table while a message is built; 0 while none.
static int NamesIndex = 0;

void ForgetEventNames() { NamesRef = -1; }

static void PrepareEventNames(VmThread* L) {
  VmNewTableSized(L, int(ZV_FIELD_COUNT) + int(ZV_ACTION_COUNT), 0);
  for (int i = 0; i < ZV_FIELD_COUNT; i++) {
    VmPushString(L, kFieldNames[i]);
    VmRawSetInt(L, -2, i + 1);
  }
  for (int i = 0; i < ZV_ACTION_COUNT; i++) {
    VmPushString(L, kActionNames[i]);
    VmRawSetInt(L, -2, ZV_FIELD_COUNT + i + 1);
  }
  NamesRef = CreateRef(L, VM_REGISTRYINDEX);
}

// Pushes name number n of the table (fields first, then actions), or text.
static void PushName(VmThread* L, int n, const char* text) {
  if (NamesIndex != 0) {
    VmRawGetInt(L, NamesIndex, n + 1);
    if (VmType(L, -1) == VM_TSTRING) return;
    VmPop(L, 1);
  }
  VmPushString(L, text);
}

static void PushField(VmThread* L, zvFieldName f) { PushName(L, f, kFieldNames[f]); }

static void SetNumberField(VmThread* L, zvFieldName key, double value) {
  PushField(L, key);
  VmPushNumber(L, value);
  VmRawSet(L, -3);
}

static void SetStringField(VmThread* L, zvFieldName key, const char* bytes, size_t length) {
  PushField(L, key);
  VmPushStringLen(L, bytes, length);
  VmRawSet(L, -3);
}

static void SetTextField(VmThread* L, zvFieldName key, const char* text) {
  SetStringField(L, key, text, std::strlen(text));
}

static void SetHostPair(VmThread* L, zvFieldName a, int32_t typeA, zvFieldName b, int32_t typeB) {
  SetNumberField(L, a, double(GetHostValue(nullptr, typeA)));
  SetNumberField(L, b, double(GetHostValue(nullptr, typeB)));
}

// The command line as an OnARexx handler sees it (SplitRexxArguments):
// "command", "rawargs", "args" (NUL-separated) and "argc". The line is taken
// whole: a NUL in it is a byte like any other.
static int32_t SetRexxFields(VmThread* L, const char* command, size_t length) {
  const zvRexxArguments a = SplitRexxArguments(command, length);
  SetStringField(L, ZV_F_COMMAND, a.command.data(), a.command.size());
  SetStringField(L, ZV_F_ARGS, a.args.data(), a.args.size());
  SetStringField(L, ZV_F_RAWARGS, a.rawargs.data(), a.rawargs.size());
  SetNumberField(L, ZV_F_ARGC, a.argc);
  return 0;
}

static void SetButtonFields(VmThread* L, const zvBGPicButton* b) {
  SetNumberField(L, ZV_F_ID, b->id);
  SetNumberField(L, ZV_F_X, b->x1);
  SetNumberField(L, ZV_F_Y, b->y1);
  SetNumberField(L, ZV_F_WIDTH, double(int64_t(b->x2) - b->x1 + 1));
  SetNumberField(L, ZV_F_HEIGHT, double(int64_t(b->y2) - b->y1 + 1));
  SetNumberField(L, ZV_F_MOUSEDOWN, b->leftPressed);
  SetNumberField(L, ZV_F_RIGHTMOUSEDOWN, b->rightPressed);
}

// Fills the table on top by the message's kind; 0 or 1000.
static int32_t FillMessageTable(VmThread* L, const zvEventMessage* m) {
  PushField(L, ZV_F_ACTION);
  if (m->actionName >= 0 && m->actionName < ZV_ACTION_COUNT)
    PushName(L, ZV_FIELD_COUNT + m->actionName, kActionNames[m->actionName]);
  else
    VmPushString(L, m->action);
  VmRawSet(L, -3);
  switch (m->kind) {
    case ZV_MSG_BUTTON: SetButtonFields(L, m->button); break;
    case ZV_MSG_KEY: SetTextField(L, ZV_F_KEY, m->key); break;
    case ZV_MSG_SIZE: SetHostPair(L, ZV_F_WIDTH, 10, ZV_F_HEIGHT, 11); break;
    case ZV_MSG_MOVE: SetHostPair(L, ZV_F_X, 8, ZV_F_Y, 9); break;
    case ZV_MSG_INTERVAL:
    case ZV_MSG_TIMEOUT: SetNumberField(L, ZV_F_ID, m->id); break;
    case ZV_MSG_MOUSE_MOVE: SetHostPair(L, ZV_F_X, 6, ZV_F_Y, 7); break;
    case ZV_MSG_SOUND:
      SetNumberField(L, ZV_F_ID, m->id);
      if (m->actionName != ZV_ON_MUSIC_END_ACTION && std::strcmp(m->action, "OnMusicEnd") != 0) {
        SetNumberField(L, ZV_F_TIME, m->soundTime);
        SetNumberField(L, ZV_F_STARTS, m->soundStarts);
      }
      break;
    case ZV_MSG_AREXX:
      if (m->rexxCommand == nullptr) return SetRexxFields(L, "", 0);
      return SetRexxFields(L, m->rexxCommand, m->rexxCommandLength);
    default: break;
  }
  return 0;
}

// How many fields a message of the kind has at most, "userdata" included.
static int FieldCount(uint32_t kind) {
  switch (kind) {
    case ZV_MSG_BUTTON: return 9;
    case ZV_MSG_SOUND: return 5;
    case ZV_MSG_AREXX: return 6;
    default: return 4;
  }
}

int32_t InvokeEventCallback(VmThread* L, zvEventMessage* m) {
  int top = VmGetTop(L);
  if (NamesRef == -1) PrepareEventNames(L);
  if (NamesRef != -1) {
    VmRawGetInt(L, VM_REGISTRYINDEX, NamesRef);
    NamesIndex = VmType(L, -1) == VM_TTABLE ? VmGetTop(L) : 0;
  }
  VmRawGetInt(L, VM_REGISTRYINDEX, m->function);
  VmNewTableSized(L, 0, FieldCount(m->kind));
  int32_t code = FillMessageTable(L, m);
  if (code != 0) {
    NamesIndex = 0;
    VmSetTop(L, top);
    return code;
  }
  if (m->userdata != -1) {
    PushField(L, ZV_F_USERDATA);
    VmRawGetInt(L, VM_REGISTRYINDEX, m->userdata);
    VmRawSet(L, -3);
  }
  NamesIndex = 0;
  bool wantsReply = m->kind == ZV_MSG_AREXX;
  SetAttribute(L, ZVA_CALLBACK_DEPTH, 1);
  code = VmProtectedCall(L, 1, wantsReply ? 1 : 0, 0);
  SetAttribute(L, ZVA_CALLBACK_DEPTH, 0);
  if (wantsReply && code == 0) {
    size_t length = 0;
    int32_t convert = 0;
    const char* reply = TryGetString(L, -1, &length, &convert);
    if (reply == nullptr) {
      code = ZV_ERR_STRING_RESULT;
    } else {
      m->rexxReply = static_cast<char*>(std::malloc(length + 1));
      if (m->rexxReply == nullptr) {
        code = ZV_ERR_OUT_OF_MEMORY;
      } else {
        std::memcpy(m->rexxReply, reply, length);
        m->rexxReply[length] = '\0';
        m->rexxReplyLength = length;
      }
    }
  }
  VmSetTop(L, top);
  return vmEngine.QuitFlag != 0 ? ZV_ERR_USER_ABORT : code;
}

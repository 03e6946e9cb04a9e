// Calling a script function for an event: one table describes the event,
// the function gets it as its one argument through a protected call.
#include <cstdlib>
#include <cstring>

#include "libs/event_state.h"
#include "player/broker.h"
#include "player/platform/host_values.h"
#include "vm/aux.h"
#include "vm/state.h"

// Each field helper expects the message table on top; VmRawSet at -3 stores the key and value
// pushed above it.
static void SetNumberField(VmThread* L, const char* key, double value) {
  VmPushStringNoCollect(L, key);
  VmPushNumber(L, value);
  VmRawSet(L, -3);
}

static void SetStringField(VmThread* L, const char* key, const char* bytes, size_t length) {
  VmPushStringNoCollect(L, key);
  VmPushStringLen(L, bytes, length);
  VmRawSet(L, -3);
}

static void SetTextField(VmThread* L, const char* key, const char* text) {
  SetStringField(L, key, text, std::strlen(text));
}

static void SetHostPair(VmThread* L, const char* a, int32_t typeA, const char* b, int32_t typeB) {
  SetNumberField(L, a, double(GetHostValue(nullptr, typeA)));
  SetNumberField(L, b, double(GetHostValue(nullptr, typeB)));
}

// "command" before the first blank; "rawargs" all after it; "args" the text
// after it without double quotes and with a NUL for every blank outside
// quotes; "argc" 1 + those blanks. 1000 when the working buffer cannot be had.
static int32_t SetRexxFields(VmThread* L, const char* command) {
  // The command is read only up to its first NUL, so rexxCommandLength plays no part here.
  const char* blank = std::strchr(command, ' ');
  if (blank == nullptr) {
    SetTextField(L, "command", command);
    SetTextField(L, "args", "");
    SetTextField(L, "rawargs", "");
    SetNumberField(L, "argc", 0);
    return 0;
  }
  const char* rest = blank + 1;
  size_t restLength = std::strlen(rest);
  // The copy never outgrows the input, since quotes vanish and blanks become NULs one for one, so
  // restLength + 1 bytes suffice.
  char* args = static_cast<char*>(std::malloc(restLength + 1));
  if (args == nullptr) return ZV_OUT_OF_MEMORY;
  size_t n = 0;
  int32_t argc = 1;
  bool quoted = false;
  // E.g. say "a b" c: the quoted blank is kept and the later one becomes a NUL, giving args a,
  // blank, b, NUL, c (5 bytes) and argc 2.
  for (const char* p = rest; *p != '\0'; p++) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (*p == ' ' && !quoted) {
      args[n++] = '\0';
      argc++;
    } else {
      args[n++] = *p;
    }
  }
  SetStringField(L, "command", command, size_t(blank - command));
  SetStringField(L, "args", args, n);
  std::free(args);
  SetStringField(L, "rawargs", rest, restLength);
  SetNumberField(L, "argc", argc);
  return 0;
}

static void SetButtonFields(VmThread* L, const zvBGPicButton* b) {
  SetNumberField(L, "id", b->id);
  SetNumberField(L, "x", b->x1);
  SetNumberField(L, "y", b->y1);
  // Computed in 64 bits; a layer button's 0, 0, -1, -1 gives a width and height of 0.
  SetNumberField(L, "width", double(int64_t(b->x2) - b->x1 + 1));
  SetNumberField(L, "height", double(int64_t(b->y2) - b->y1 + 1));
  SetNumberField(L, "mousedown", b->leftPressed);
  SetNumberField(L, "rightmousedown", b->rightPressed);
}

// Fills the table on top by the message's kind; 0 or 1000.
static int32_t FillMessageTable(VmThread* L, const zvEventMessage* m) {
  SetTextField(L, "action", m->action);
  switch (m->kind) {
    case ZV_MSG_BUTTON: SetButtonFields(L, m->button); break;
    case ZV_MSG_KEY: SetTextField(L, "key", m->key); break;
    case ZV_MSG_SIZE: SetHostPair(L, "width", 10, "height", 11); break;
    case ZV_MSG_MOVE: SetHostPair(L, "x", 8, "y", 9); break;
    case ZV_MSG_INTERVAL:
    case ZV_MSG_TIMEOUT: SetNumberField(L, "id", m->id); break;
    case ZV_MSG_MOUSE_MOVE: SetHostPair(L, "x", 6, "y", 7); break;
    case ZV_MSG_SOUND:
      SetNumberField(L, "id", m->id);
      // OnMusicEnd sound messages carry only the id.
      if (std::strcmp(m->action, "OnMusicEnd") != 0) {
        SetNumberField(L, "time", m->soundTime);
        SetNumberField(L, "starts", m->soundStarts);
      }
      break;
    case ZV_MSG_AREXX: return SetRexxFields(L, m->rexxCommand != nullptr ? m->rexxCommand : "");
    default: break;
  }
  return 0;
}

int32_t InvokeEventCallback(VmThread* L, zvEventMessage* m) {
  int top = VmGetTop(L);
  // The function goes below the table, so the protected call takes the table as its single
  // argument.
  VmRawGetInt(L, VM_REGISTRYINDEX, m->function);
  VmNewTable(L);
  int32_t code = FillMessageTable(L, m);
  if (code != 0) {
    // On a fill failure the stack returns to its entry height and no call is made.
    VmSetTop(L, top);
    return code;
  }
  if (m->userdata != -1) {
    VmPushStringNoCollect(L, "userdata");
    VmRawGetInt(L, VM_REGISTRYINDEX, m->userdata);
    VmRawSet(L, -3);
  }
  bool wantsReply = m->kind == ZV_MSG_AREXX;
  // The callback-depth attribute is 1 only for the duration of the protected call.
  SetAttribute(L, ZVA_CALLBACK_DEPTH, 1);
  // Only ARexx messages keep one result, the reply.
  code = VmProtectedCall(L, 1, wantsReply ? 1 : 0, 0);
  SetAttribute(L, ZVA_CALLBACK_DEPTH, 0);
  if (wantsReply && code == 0) {
    size_t length = 0;
    int32_t convert = 0;
    const char* reply = TryGetString(L, -1, &length, &convert);
    if (reply == nullptr) {
      code = ZV_STRING_RESULT;
    } else {
      // The reply is copied while its value still sits on the stack, before the top is reset
      // below; a non-string result gives ZV_STRING_RESULT instead.
      m->rexxReply = static_cast<char*>(std::malloc(length + 1));
      if (m->rexxReply == nullptr) {
        code = ZV_OUT_OF_MEMORY;
      } else {
        std::memcpy(m->rexxReply, reply, length);
        m->rexxReply[length] = '\0';
      }
    }
  }
  VmSetTop(L, top);
  // A quit request raised during the callback replaces any code with ZV_USER_ABORT, even a
  // success.
  return vmEngine.QuitFlag != 0 ? ZV_USER_ABORT : code;
}

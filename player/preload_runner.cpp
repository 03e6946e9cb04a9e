// The preload runner: calls the same commands a script would call, under
// each entry's script line, so that a failing entry is reported like a
// failing script line.
#include "player/preload_runner.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "gfx/gfx_cache.h"
#include "player/broker.h"
#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "platform/locale/messages.h"
#include "player/preload.h"
#include "player/runtime.h"
#include "player/status_console.h"
#include "vm/api.h"
#include "vm/call.h"
#include "vm/error.h"

// Only brushes and sprites share a decoded picture; every other type loads its file itself.
static bool IsPicture(const zvPreloadEntry* e) { return e->type == ZV_PRELOAD_BRUSH || e->type == ZV_PRELOAD_SPRITE; }

// Pairs each picture entry with every later picture entry that has the same file name, compared
// without case. Example: brush A "x.png" with loadAlpha 0, then sprite B "X.PNG" with loadAlpha 1.
// B gets cachedLoad, and A gets cache and cacheAlpha. An entry already marked cachedLoad is
// skipped as a source, so a third entry of that name is also marked against A.
void MarkPreloadCache() {
  for (zvPreloadEntry* e = PreloadList; e != nullptr; e = e->next) {
    if (!IsPicture(e) || e->cachedLoad || e->name == nullptr) continue;
    for (zvPreloadEntry* later = e->next; later != nullptr; later = later->next) {
      if (!IsPicture(later) || later->name == nullptr || strcasecmp(later->name, e->name) != 0) continue;
      later->cachedLoad = 1;
      e->cache = 1;
      if (later->loadAlpha == 1 && e->loadAlpha == 0) e->cacheAlpha = 1;
    }
  }
}

// The default also covers file entries and any unknown type.
static const char* CommandNameOf(int type) {
  switch (type) {
    case ZV_PRELOAD_BGPIC: return "LoadBGPic";
    case ZV_PRELOAD_BRUSH: return "LoadBrush";
    case ZV_PRELOAD_ANIM: return "LoadAnim";
    case ZV_PRELOAD_MUSIC: return "OpenMusic";
    case ZV_PRELOAD_SAMPLE: return "LoadSample";
    case ZV_PRELOAD_BUTTON: return "CreateButton";
    case ZV_PRELOAD_KEYDOWN: return "CreateKeyDown";
    case ZV_PRELOAD_SPRITE: return "LoadSprite";
    default: return "OpenFile";
  }
}

// The table is on top before the call; after the key and value are pushed it sits at -3.
static void SetField(VmThread* L, const char* key, double value) {
  VmPushString(L, key);
  VmPushNumber(L, value);
  VmSetTable(L, -3);
}

static void SetTextField(VmThread* L, const char* key, const char* text) {
  VmPushString(L, key);
  VmPushString(L, text);
  VmSetTable(L, -3);
}

// Brush, sprite and anim loaders take an options table.
static void PushOptions(VmThread* L, const zvPreloadEntry* e) {
  VmNewTable(L);
  if (e->type == ZV_PRELOAD_ANIM) {
    SetField(L, "fromdisk", e->fromDisk);
    // The cast keeps the bit pattern, so a loadAlpha of -1 is passed as 4294967295.
    SetField(L, "loadalpha", double(uint32_t(e->loadAlpha)));
    if (e->transparency != -1) SetField(L, "transparency", double(uint32_t(e->transparency)));
    return;
  }
  SetField(L, "width", e->width);
  SetField(L, "height", e->height);
  SetField(L, "x", e->x);
  SetField(L, "y", e->y);
  SetField(L, "loadalpha", double(uint32_t(e->loadAlpha)));
  if (e->globalAlpha != -1) SetField(L, "globalalpha", e->globalAlpha);
  if (e->transparency != -1) SetField(L, "transparency", double(uint32_t(e->transparency)));
  if (e->type == ZV_PRELOAD_SPRITE) {
    SetField(L, "frames", e->frames);
    SetField(L, "fpr", e->framesPerRow);
  }
  // The cache and cachedload keys are the entries' own file names, or empty when an entry has no
  // name.
  if (e->cache) {
    SetTextField(L, "cache", e->name != nullptr ? e->name : "");
    SetField(L, "cachealpha", e->cacheAlpha);
  }
  if (e->cachedLoad) SetTextField(L, "cachedload", e->name != nullptr ? e->name : "");
}

// Carries the entry and name into CallEntry and brings the command's result back out. The
// protected call passes only this one pointer, which CallEntry reads as the userdata at stack
// index 1.
struct EntryCall {
  const zvPreloadEntry* entry;
  const char* name;
  int32_t result;
};

// Runs as a native function under VmCPCall, so that a raised error unwinds
// only this call and the frames and the stack are as they were afterwards
// (the loaded main chunk waits on the stack below).
static VmCommandResult CallEntry(VmThread* L) {
  EntryCall* c = static_cast<EntryCall*>(VmToUserdata(L, 1));
  const zvPreloadEntry* e = c->entry;
  const char* name = c->name;
  switch (e->type) {
    case ZV_PRELOAD_BGPIC:
      c->result = CallScriptCommand(L, "LoadBGPic", {ScriptInt(e->id), ScriptString(name), ScriptUInt(uint32_t(e->transparency))});
      break;
    case ZV_PRELOAD_MUSIC: c->result = CallScriptCommand(L, "OpenMusic", {ScriptInt(e->id), ScriptString(name)}); break;
    case ZV_PRELOAD_SAMPLE: c->result = CallScriptCommand(L, "LoadSample", {ScriptInt(e->id), ScriptString(name)}); break;
    case ZV_PRELOAD_BUTTON:
      c->result = CallScriptCommand(L, "CreateButton", {ScriptInt(e->id), ScriptInt(e->buttonX1), ScriptInt(e->buttonY1),
                                                        ScriptInt(e->buttonX2), ScriptInt(e->buttonY2)});
      break;
    case ZV_PRELOAD_KEYDOWN: c->result = CallScriptCommand(L, "CreateKeyDown", {ScriptInt(e->id), ScriptString(name)}); break;
    case ZV_PRELOAD_FILE:
      // The open mode is the same 1005 that RunPreloads stores in a file entry's transparency
      // field.
      c->result = CallScriptCommand(L, "OpenFile", {ScriptInt(e->id), ScriptString(name), ScriptInt(1005)});
      break;
    default: {
      // Brushes, anims and sprites call their global directly because they need the options table,
      // which CallScriptCommand cannot pass.
      const char* global = e->type == ZV_PRELOAD_BRUSH ? "loadbrush" : e->type == ZV_PRELOAD_ANIM ? "loadanim" : "loadsprite";
      VmPushString(L, global);
      VmGetTable(L, VM_GLOBALSINDEX);
      VmPushNumber(L, e->id);
      VmPushString(L, name);
      PushOptions(L, e);
      // Three arguments are passed: id, name and the options table. No results are kept.
      c->result = int32_t(VmCall(L, 3, 0));
      break;
    }
  }
  // The native call pushes no values; the outcome travels back in c->result.
  return 0;
}

int RunPreloads(VmThread* L, zvPlayerState* state) {
  if (state->isApplet) ShowStatusLine(LookupCatalogText(MSG_LOADING_APPLET), state->scriptFile, 1);
  MarkPreloadCache();
  SetAttribute(L, ZVA_PRELOADING, 1);
  // An applet always runs its preloads quietly; otherwise the quiet option applies. The option's
  // own value is restored after the list.
  SetAttribute(L, ZVA_QUIET, state->isApplet ? 1 : state->quiet);
  // The line is restored only when every entry succeeds. After a failure it keeps the entry's
  // line, so the error report names that line.
  int32_t savedLine = vmEngine.CurrentLine;
  for (zvPreloadEntry* e = PreloadList; e != nullptr; e = e->next) {
    vmEngine.CurrentLine = e->line;
    if (e->type == ZV_PRELOAD_FILE) e->transparency = 1005;
    if (e->type != ZV_PRELOAD_BUTTON)
      std::snprintf(vmEngine.CurrentCommandName, ZV_COMMAND_NAME_SIZE, "%s", CommandNameOf(e->type));
    char subName[ZV_CHUNK_NAME_SIZE];
    const char* name = e->name != nullptr ? e->name : "";
    // An entry whose data lies inside the applet (dataLength above 0) is opened through a chunk
    // file name built from its offset and length. When that name cannot be built, the plain name
    // is used.
    if (e->dataLength > 0 && BuildChunkFileName(name, subName, sizeof subName, e->dataOffset, e->dataLength, state) == 0)
      name = subName;
    char commandName[sizeof vmEngine.CurrentCommandName];
    // The command name is copied before the call, because the call may overwrite the current one
    // and the report must show the entry's.
    std::memcpy(commandName, vmEngine.CurrentCommandName, sizeof commandName);
    EntryCall call{e, name, 0};
    int32_t status = VmCPCall(L, CallEntry, &call);
    // A failure of the protected call itself takes precedence over the command's own result.
    int32_t code = status != 0 ? status : call.result;
    if (code != 0) {
      // A raised error records the line and command of the running script
      // frame, and there is none here: the entry's own stand for them.
      vmEngine.CurrentLine = e->line;
      std::memcpy(vmEngine.CurrentCommandName, commandName, sizeof commandName);
      return code;
    }
    // "----" marks that no command is named; the runtime's command locating checks for it.
    if (e->type != ZV_PRELOAD_BUTTON) std::strcpy(vmEngine.CurrentCommandName, "----");
  }
  // The list is freed only after every entry has run. After a failure it stays for the shutdown to
  // free.
  FreePreloadList();
  SetAttribute(L, ZVA_PRELOADING, 0);
  SetAttribute(L, ZVA_QUIET, state->quiet);
  vmEngine.CurrentLine = savedLine;
  // Pictures decoded for several brushes were needed only while the list ran.
  FreeGfxCache();
  if (state->isApplet) ShowStatusDone();
  return 0;
}

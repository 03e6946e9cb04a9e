// The attribute broker.
#include "player/broker.h"

#include <cstdlib>

#include "base/error_codes.h"

// Start values: event timeout 1500, quiet, preloading and callback depth 0, exit on error 1, no
// line ranges; ResetBroker repeats them, so both places must change together.
zvBrokerSettings zvBroker = {1500, 0, 0, 0, 1, nullptr};

// Singly linked chains with new handlers appended at the tail, so handlers are asked in the order
// they were added.
static zvAttrHandlerNode* SetHandlerChain = nullptr;
static zvAttrHandlerNode* GetHandlerChain = nullptr;

void ResetBroker() {
  zvBroker = zvBrokerSettings{1500, 0, 0, 0, 1, nullptr};
}

// Tags outside these cases, such as 0 or 28, give ZVA_KIND_NONE, which makes Request turn the call
// away before any handler sees it.
zvAttrKind AttrKind(uint32_t tag) {
  switch (tag) {
    case ZVA_EVENT_TIMEOUT:
    case ZVA_QUIET:
    case ZVA_NOSOUND:
    case ZVA_MASTER_VOLUME:
    case ZVA_CURSOR_X:
    case ZVA_CURSOR_Y:
    case ZVA_LEFT_MARGIN:
    case ZVA_RIGHT_MARGIN:
    case ZVA_MASK_MODE:
    case ZVA_PRELOADING:
    case ZVA_ALPHA_INTENSITY:
    case ZVA_CALLBACK_DEPTH:
    case ZVA_EXIT_ON_ERROR:
    case ZVA_ON_SAMPLE_LOOP:
    case ZVA_ON_SAMPLE_END:
    case ZVA_ON_MUSIC_END: return ZVA_KIND_NUMBER;
    case ZVA_LINE_RANGES: return ZVA_KIND_LINE_RANGES;
    case ZVA_SAMPLE_TYPE:
    case ZVA_SAMPLE_DURATION:
    case ZVA_SAMPLE_PITCH:
    case ZVA_MUSIC_DURATION:
    case ZVA_MUSIC_POSITION:
    case ZVA_MUSIC_BIT_RATE:
    case ZVA_MUSIC_PITCH:
    case ZVA_MUSIC_TYPE: return ZVA_KIND_OBJECT;
    case ZVA_SAMPLE_POSITION: return ZVA_KIND_SAMPLE_POSITION;
    case ZVA_MUSIC_FORMAT: return ZVA_KIND_MUSIC_FORMAT;
    default: return ZVA_KIND_NONE;
  }
}

// Each append walks the whole chain to its end. Adding the same handler twice gives two nodes.
// Returns 0, or ZV_ERR_OUT_OF_MEMORY with the chain left unchanged.
static int AppendHandler(zvAttrHandlerNode** chain, zvAttrHandler handler) {
  zvAttrHandlerNode* node = static_cast<zvAttrHandlerNode*>(std::calloc(1, sizeof *node));
  if (node == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  node->handler = handler;
  while (*chain != nullptr) chain = &(*chain)->next;
  *chain = node;
  return 0;
}

int AddSetHandler(zvAttrHandler handler) { return AppendHandler(&SetHandlerChain, handler); }
int AddGetHandler(zvAttrHandler handler) { return AppendHandler(&GetHandlerChain, handler); }

// Leaves the head null, so calling it again does nothing and handlers can be added afresh.
static void FreeChain(zvAttrHandlerNode** chain) {
  while (*chain != nullptr) {
    zvAttrHandlerNode* next = (*chain)->next;
    std::free(*chain);
    *chain = next;
  }
}

void FreeAttributeHandlers() {
  FreeChain(&SetHandlerChain);
  FreeChain(&GetHandlerChain);
}

// The first handler that returns non-zero ends the walk, and later ones are not asked. An empty
// chain gives 0.
static int OfferToChain(zvAttrHandlerNode* chain, VmThread* L, const zvAttrRequest* r) {
  for (zvAttrHandlerNode* n = chain; n != nullptr; n = n->next)
    if (n->handler(L, r)) return 1;
  return 0;
}

// The request of one tag, or a kind of NONE when the caller's type is not
// the tag's.
static zvAttrRequest Request(uint32_t tag, zvAttrKind kind) {
  zvAttrRequest r{};
  r.tag = tag;
  // For example, SetAttribute(L, 12, 5): tag 12 is ZVA_KIND_OBJECT, not NUMBER, so the kind
  // becomes NONE and the call returns 0 without writing.
  r.kind = AttrKind(tag) == kind ? kind : ZVA_KIND_NONE;
  return r;
}

static int SetNumber(VmThread* L, uint32_t tag, int32_t value) {
  zvAttrRequest r = Request(tag, ZVA_KIND_NUMBER);
  if (r.kind == ZVA_KIND_NONE) return 0;
  switch (tag) {
    case ZVA_EVENT_TIMEOUT: zvBroker.EventTimeout = value; return 1;
    case ZVA_QUIET: zvBroker.QuietFlag = value; return 1;
    case ZVA_PRELOADING: zvBroker.PreloadingFlag = value; return 1;
    // A counter, not a stored value: non-zero adds one and zero takes one away. Setting 1, 1, then
    // 0 leaves 1.
    case ZVA_CALLBACK_DEPTH: zvBroker.CallbackDepth += value != 0 ? 1 : -1; return 1;
    case ZVA_EXIT_ON_ERROR: zvBroker.ExitOnError = value; return 1;
    // Tags 3-9, 11, 17, 18 and 24 go here. The pointer is to this call's local copy, so a handler
    // must read it before returning.
    default: r.number = &value; return OfferToChain(SetHandlerChain, L, &r);
  }
}

static int GetNumber(VmThread* L, uint32_t tag, int32_t* result) {
  zvAttrRequest r = Request(tag, ZVA_KIND_NUMBER);
  if (r.kind == ZVA_KIND_NONE) return 0;
  switch (tag) {
    case ZVA_EVENT_TIMEOUT: *result = zvBroker.EventTimeout; return 1;
    case ZVA_QUIET: *result = zvBroker.QuietFlag; return 1;
    case ZVA_PRELOADING: *result = zvBroker.PreloadingFlag; return 1;
    case ZVA_CALLBACK_DEPTH: *result = zvBroker.CallbackDepth; return 1;
    // When no handler takes the tag, *result is left as the caller had it.
    default: r.number = result; return OfferToChain(GetHandlerChain, L, &r);  // 16 included
  }
}

int SetAttributes(VmThread* L, std::initializer_list<zvAttrSetting> items) {
  int accepted = 0;
  // Each item is tried even after a refusal; the sum counts the accepted ones, so 2 of 3 means one
  // was not taken.
  for (const zvAttrSetting& item : items) accepted += SetNumber(L, item.tag, item.value);
  return accepted;
}

int GetAttributes(VmThread* L, std::initializer_list<zvAttrResult> items) {
  int answered = 0;
  for (const zvAttrResult& item : items) answered += GetNumber(L, item.tag, item.result);
  return answered;
}

int SetAttribute(VmThread* L, uint32_t tag, int32_t value) { return SetNumber(L, tag, value); }
int GetAttribute(VmThread* L, uint32_t tag, int32_t* result) { return GetNumber(L, tag, result); }

// Tag 19 is the broker's alone.
int SetAttribute(VmThread*, uint32_t tag, zvLineRange* value) {
  if (Request(tag, ZVA_KIND_LINE_RANGES).kind == ZVA_KIND_NONE) return 0;
  // Replaces any earlier pointer; nothing in the broker frees the list.
  zvBroker.LineRangeList = value;
  return 1;
}

int GetAttribute(VmThread*, uint32_t tag, zvLineRange** result) {
  if (Request(tag, ZVA_KIND_LINE_RANGES).kind == ZVA_KIND_NONE) return 0;
  *result = zvBroker.LineRangeList;
  return 1;
}

// The queries about one object: the payload member of each type.
static void Point(zvAttrRequest* r, zvObjectQuery* q) { r->object = q; }
static void Point(zvAttrRequest* r, zvSamplePosition* q) { r->position = q; }
static void Point(zvAttrRequest* r, zvMusicFormat* q) { r->format = q; }

// Serves only the get-only kinds. Point picks the union member that matches the query's type, and
// the request then goes to the get chain.
template <class T>
static int OfferQuery(VmThread* L, uint32_t tag, zvAttrKind kind, T* query) {
  zvAttrRequest r = Request(tag, kind);
  if (r.kind == ZVA_KIND_NONE) return 0;
  Point(&r, query);
  return OfferToChain(GetHandlerChain, L, &r);
}

int GetAttribute(VmThread* L, uint32_t tag, zvObjectQuery* query) { return OfferQuery(L, tag, ZVA_KIND_OBJECT, query); }
int GetAttribute(VmThread* L, uint32_t tag, zvSamplePosition* query) {
  return OfferQuery(L, tag, ZVA_KIND_SAMPLE_POSITION, query);
}
int GetAttribute(VmThread* L, uint32_t tag, zvMusicFormat* query) {
  return OfferQuery(L, tag, ZVA_KIND_MUSIC_FORMAT, query);
}

// The attribute broker.
#include "player/broker.h"

#include <cstdlib>

zvBrokerSettings zvBroker = {1500, 0, 0, 0, 1, nullptr};

static zvAttrHandlerNode* SetHandlerChain = nullptr;
static zvAttrHandlerNode* GetHandlerChain = nullptr;

void ResetBroker() {
  zvBroker = zvBrokerSettings{1500, 0, 0, 0, 1, nullptr};
}

static int AppendHandler(zvAttrHandlerNode** chain, zvAttrHandler handler) {
  zvAttrHandlerNode* node = static_cast<zvAttrHandlerNode*>(std::calloc(1, sizeof *node));
  if (node == nullptr) return 1000;
  node->handler = handler;
  while (*chain != nullptr) chain = &(*chain)->next;
  *chain = node;
  return 0;
}

int AddSetHandler(zvAttrHandler handler) { return AppendHandler(&SetHandlerChain, handler); }
int AddGetHandler(zvAttrHandler handler) { return AppendHandler(&GetHandlerChain, handler); }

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

static int OfferToChain(zvAttrHandlerNode* chain, VmThread* L, uint32_t tag, uintptr_t value) {
  for (zvAttrHandlerNode* n = chain; n != nullptr; n = n->next)
    if (n->handler(L, tag, value)) return 1;
  return 0;
}

static int SetOne(VmThread* L, uint32_t tag, uintptr_t value) {
  switch (tag) {
    case ZVA_EVENT_TIMEOUT: zvBroker.EventTimeout = int32_t(value); return 1;
    case ZVA_QUIET: zvBroker.QuietFlag = int32_t(value); return 1;
    case ZVA_PRELOADING: zvBroker.PreloadingFlag = int32_t(value); return 1;
    case ZVA_CALLBACK_DEPTH: zvBroker.CallbackDepth += int32_t(value) != 0 ? 1 : -1; return 1;
    case ZVA_EXIT_ON_ERROR: zvBroker.ExitOnError = int32_t(value); return 1;
    case ZVA_LINE_RANGES: zvBroker.LineRangeList = reinterpret_cast<void*>(value); return 1;
    default: return OfferToChain(SetHandlerChain, L, tag, value);
  }
}

// Tag 19 answers with a pointer: its result address must hold a void*.
static int GetOne(VmThread* L, uint32_t tag, uintptr_t result) {
  int32_t* out = reinterpret_cast<int32_t*>(result);
  switch (tag) {
    case ZVA_EVENT_TIMEOUT: *out = zvBroker.EventTimeout; return 1;
    case ZVA_QUIET: *out = zvBroker.QuietFlag; return 1;
    case ZVA_PRELOADING: *out = zvBroker.PreloadingFlag; return 1;
    case ZVA_CALLBACK_DEPTH: *out = zvBroker.CallbackDepth; return 1;
    case ZVA_LINE_RANGES: *reinterpret_cast<void**>(result) = zvBroker.LineRangeList; return 1;
    default: return OfferToChain(GetHandlerChain, L, tag, result);
  }
}

int SetAttributeList(VmThread* L, const zvAttrItem* items) {
  int accepted = 0;
  for (; items->tag != ZVA_END; items++) accepted += SetOne(L, items->tag, items->value);
  return accepted;
}

int GetAttributeList(VmThread* L, const zvAttrItem* items) {
  int answered = 0;
  for (; items->tag != ZVA_END; items++) answered += GetOne(L, items->tag, items->value);
  return answered;
}

int SetAttributes(VmThread* L, std::initializer_list<zvAttrItem> items) {
  int accepted = 0;
  for (const zvAttrItem& item : items) accepted += SetOne(L, item.tag, item.value);
  return accepted;
}

int GetAttributes(VmThread* L, std::initializer_list<zvAttrItem> items) {
  int answered = 0;
  for (const zvAttrItem& item : items) answered += GetOne(L, item.tag, item.value);
  return answered;
}

int SetAttribute(VmThread* L, uint32_t tag, uintptr_t value) { return SetOne(L, tag, value); }
int GetAttribute(VmThread* L, uint32_t tag, int32_t* result) { return GetOne(L, tag, reinterpret_cast<uintptr_t>(result)); }

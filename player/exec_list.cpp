// Doubly linked lists with sentinel header words.
#include "player/exec_list.h"

// The header doubles as two sentinel nodes: {head, tail} is the first and
// {tail, tailPred} the last, so every real node has both neighbours.
static zvNode* HeadSentinel(zvList* list) { return reinterpret_cast<zvNode*>(&list->head); }
static zvNode* TailSentinel(zvList* list) { return reinterpret_cast<zvNode*>(&list->tail); }

void InitList(zvList* list) {
  list->head = TailSentinel(list);
  list->tail = nullptr;
  list->tailPred = HeadSentinel(list);
}

bool IsListEmpty(const zvList* list) { return list->tailPred == reinterpret_cast<const zvNode*>(&list->head); }

void InsertNodeAfter(zvNode* node, zvNode* added) {
  added->succ = node->succ;
  added->pred = node;
  node->succ->pred = added;
  node->succ = added;
}

void RemoveNode(zvNode* node) {
  node->pred->succ = node->succ;
  node->succ->pred = node->pred;
}

zvNode* RemoveHeadNode(zvList* list) {
  if (IsListEmpty(list)) return nullptr;
  zvNode* node = list->head;
  RemoveNode(node);
  return node;
}

zvNode* RemoveTailNode(zvList* list) {
  if (IsListEmpty(list)) return nullptr;
  zvNode* node = list->tailPred;
  RemoveNode(node);
  return node;
}

void AddTailNode(zvList* list, zvNode* node) { InsertNodeAfter(list->tailPred, node); }

void InsertNode(zvList* list, zvNode* node, zvNode* pred) {
  InsertNodeAfter(pred != nullptr ? pred : HeadSentinel(list), node);
}

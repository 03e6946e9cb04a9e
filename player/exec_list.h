// Doubly linked lists with a three-word header {head, tail (always null),
// tail predecessor}, as the layer and picture stores use them. An empty
// list has head = &tail and tailPred = the header itself.
#pragma once

struct zvNode {
  zvNode* succ;
  zvNode* pred;
};

struct zvList {
  zvNode* head;
  zvNode* tail;  // always null
  zvNode* tailPred;
};

void InitList(zvList* list);
bool IsListEmpty(const zvList* list);
zvNode* RemoveHeadNode(zvList* list);
zvNode* RemoveTailNode(zvList* list);
void InsertNodeAfter(zvNode* node, zvNode* added);
void AddTailNode(zvList* list, zvNode* node);
void RemoveNode(zvNode* node);
// pred null: at the head; otherwise behind pred.
void InsertNode(zvList* list, zvNode* node, zvNode* pred);

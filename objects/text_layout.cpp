// Word wrap and tab stops: the text is read word by word into a tag-free
// copy; a word that would overflow the width limit moves to the next line
// with the runs its style changes made.
#include "objects/text_layout.h"

#include <algorithm>
#include <cstdlib>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "gfx/position.h"

namespace {

struct Layout {
  VmThread* L;
  const char* src;
  int32_t pos;              // next source character
  const zvLayoutRequest* request;
  char* copy;
  int32_t copied;           // characters in copy
  int32_t pending;          // start of the pending run in copy
  int64_t x, line, lineExtent;
  int32_t fontHeight;
  zvTextStyle style;        // S: the style in force
  zvColourStack* stack;
  zvTextRun *head, *tail;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int32_t Clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

int Measure(zvTextRun* run) { return MeasureTextRun(run->text, run->length, &run->extent, &run->style); }

int64_t CellRight(const zvTextRun* run) {
  return (int64_t)run->x + run->extent.boxWidth + run->extent.extraRight;
}

zvTextRun* NewRun(const char* text, int32_t length, int64_t x, int64_t line, const zvTextStyle& style) {
  zvTextRun* run = (zvTextRun*)calloc(1, sizeof(zvTextRun));
  if (!run) return nullptr;
  run->text = text;
  run->length = length;
  run->x = Clamp32(x);
  run->line = Clamp32(line);
  run->style = style;
  return run;
}

// Makes a run of the pending characters at x with style S and moves x on.
int EmitPending(Layout* s, zvTextRun** made = nullptr) {
  zvOwnedMemory<zvTextRun> fresh(NewRun(s->copy + s->pending, s->copied - s->pending, s->x, s->line, s->style));
  if (!fresh) return ZV_ERR_OUT_OF_MEMORY;
  if (int error = Measure(fresh.get())) return error;
  zvTextRun* run = fresh.release();  // linked in below
  if (s->tail) s->tail->next = run; else s->head = run;
  s->tail = run;
  s->x += run->extent.width;
  s->pending = s->copied;
  if (made) *made = run;
  return 0;
}

int EmitIfPending(Layout* s) { return s->copied > s->pending ? EmitPending(s) : 0; }

void NewLine(Layout* s) {
  s->line += s->fontHeight;
  s->x = 0;
  s->lineExtent = 0;
}

void Append(Layout* s, char c) { s->copy[s->copied++] = c; }

// A tab in print mode: to the first stop right of x, or to a new line.
int Tab(Layout* s) {
  int error = EmitIfPending(s);
  if (error) return error;
  const zvTabStops* tabs = s->request->tabs;
  int64_t absolute = s->x + s->request->leftMargin;
  int32_t count = tabs ? std::clamp<int32_t>(tabs->count, 0, ZV_MAX_TAB_STOPS) : 0;
  for (int32_t i = 0; i < count; i++) {
    int64_t stop = tabs->stops[i];
    if (stop <= absolute) continue;
    if (s->request->widthLimit != 0 && stop >= s->request->widthLimit) NewLine(s);
    else s->x = stop - s->request->leftMargin;
    return 0;
  }
  NewLine(s);
  return 0;
}

// One piece of a word: characters up to a blank, a new line, the end, or
// through a tag (read into *next).
int ReadPiece(Layout* s, zvTextStyle* next) {
  const char* t = s->src;
  for (;;) {
    char c = t[s->pos];
    if (c == 0 || IsBlank(c) || c == '\n') return 0;
    if (c == '[' && t[s->pos + 1] == '[') {
      Append(s, '[');
      s->pos += 2;
    } else if (c == ']' && t[s->pos + 1] == ']') {
      Append(s, ']');
      s->pos += 2;
    } else if (s->request->tagsDisabled || (c != '[' && c != ']')) {
      Append(s, c);
      s->pos++;
    } else if (c == ']') {
      return ZV_ERR_TAG_SYNTAX;
    } else {
      return ReadTextTag(s->L, t, &s->pos, next, s->stack);  // a tag ends the piece
    }
  }
}

// Moves a word whose style changes made runs to the next line: the part of
// its first piece inside the first such run is cut off into a run of its own.
int MoveSplitWord(Layout* s, zvTextRun* before, int32_t splitOffset) {
  zvTextRun** link = before ? &before->next : &s->head;
  zvTextRun* first = *link;
  if (!first) return 0;
  int64_t nextLine = s->line + s->fontHeight;
  zvTextRun* cut = nullptr;
  if (splitOffset > 0 && splitOffset <= first->length) {
    zvOwnedMemory<zvTextRun> piece(
        NewRun(first->text + first->length - splitOffset, splitOffset, 0, nextLine, first->style));
    if (!piece) return ZV_ERR_OUT_OF_MEMORY;
    first->length -= splitOffset;
    int error = Measure(first);
    if (!error) error = Measure(piece.get());
    if (error) return error;
    cut = piece.release();  // linked in below
    cut->next = first->next;
    first->next = cut;
    if (s->tail == first) s->tail = cut;
    if (first->length == 0) {
      // The run held nothing but the cut piece.
      *link = cut;
      free(first);
    }
  }
  int64_t right = cut ? cut->extent.width : 0;
  for (zvTextRun* r = cut ? cut->next : first->next; r; r = r->next) {
    r->x = Clamp32(right);
    r->line = Clamp32(nextLine);
    right += r->extent.width;
  }
  NewLine(s);
  s->x = right;
  return 0;
}

int Word(Layout* s) {
  zvTextRun* before = s->tail;
  int32_t wordStart = s->copied;
  int32_t splitOffset = 0;
  bool split = false;
  for (;;) {
    zvTextStyle next = s->style;
    int error = ReadPiece(s, &next);
    if (error) return error;
    if (!SameTextStyle(next, s->style) && s->copied > s->pending) {
      zvTextRun* run = nullptr;
      if (!split) splitOffset = s->copied - wordStart;
      split = true;
      error = EmitPending(s, &run);
      if (error) return error;
      s->lineExtent = std::max(s->lineExtent, CellRight(run));
    }
    s->style = next;
    char c = s->src[s->pos];
    if (c == 0 || IsBlank(c) || c == '\n') break;
  }
  int32_t limit = s->request->widthLimit;
  if (limit == 0) return 0;  // nothing wraps: the extent decides nothing
  if (s->copied > s->pending) {
    zvTextExtent e;
    int error = MeasureTextRun(s->copy + s->pending, s->copied - s->pending, &e, &s->style);
    if (error) return error;
    s->lineExtent = std::max(s->lineExtent, s->x + e.boxWidth + e.extraRight);
  }
  if (s->lineExtent <= limit) return 0;
  if (split) return MoveSplitWord(s, before, splitOffset);
  if (s->pending == wordStart) {
    if (s->x != 0) NewLine(s);
    return 0;
  }
  // The characters before the word stay on this line.
  int32_t wordEnd = s->copied;
  s->copied = wordStart;
  int error = EmitPending(s);
  s->copied = wordEnd;
  if (error) return error;
  NewLine(s);
  s->pending = wordStart;
  return 0;
}

int Run(Layout* s) {
  const char* t = s->src;
  while (t[s->pos]) {
    char c = t[s->pos];
    int error = 0;
    if (c == ' ' || (c == '\t' && s->request->mode != ZV_TEXT_PRINT_MODE)) {
      Append(s, ' ');
      s->pos++;
    } else if (c == '\t') {
      s->pos++;
      error = Tab(s);
    } else if (c == '\n') {
      s->pos++;
      error = EmitIfPending(s);
      NewLine(s);
    } else {
      error = Word(s);
    }
    if (error) return error;
  }
  return EmitIfPending(s);
}

}  // namespace

void FreeTextRuns(zvTextRun* runs) {
  while (runs) {
    zvTextRun* next = runs->next;
    free(runs);
    runs = next;
  }
}

int LayoutText(VmThread* L, const char* text, const zvLayoutRequest* request, char* copy,
               zvColourStack* stack, zvTextLayout* out) {
  *out = {};
  Layout s = {};
  s.L = L;
  s.src = text;
  s.request = request;
  s.copy = copy;
  s.x = request->startX;
  s.fontHeight = CurrentFont ? CurrentFont->height : 0;
  s.style = request->style;
  s.stack = stack;
  int error = Run(&s);
  if (error) {
    FreeTextRuns(s.head);
    return error;
  }
  copy[s.copied] = 0;
  out->runs = s.head;
  out->x = Clamp32(s.x);
  out->line = Clamp32(s.line);
  return 0;
}

int TrimLineEnds(zvTextRun** runs, int32_t align) {
  zvTextRun** link = runs;
  while (zvTextRun* run = *link) {
    bool lastOfLine = !run->next || run->next->line != run->line;
    bool trim = lastOfLine && ((run->style.styleBits & ZV_STYLE_UNDERLINED) || align != POS_LEFT);
    int32_t length = run->length;
    if (trim)
      while (length > 0 && run->text[length - 1] == ' ') length--;
    if (trim && length == 0) {
      *link = run->next;
      free(run);
      continue;
    }
    if (length != run->length) {
      run->length = length;
      int error = Measure(run);
      if (error) return error;
    }
    link = &run->next;
  }
  return 0;
}

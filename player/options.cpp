// The option table, the option-string lexer and the application of options.
#include "player/options.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "player/number_literal.h"
#include "platform/display/display_host.h"

// Set by PRIVATE1 as a heap copy. A later PRIVATE1 frees the earlier copy before replacing it.
char* DumpFileName = nullptr;
// Set to 1 by DEBUGDEVICE; any value given with it is not read.
int DebugDeviceFlag = 0;

// The third field says whether the option takes a value. The null entry ends the table. FindOption
// matches names ignoring case, and PrintPlayerHelp lists them in this order.
const zvOption OptionTable[] = {
  {"MODEID", OPT_MODEID, 1}, {"WINDOW", OPT_WINDOW, 0}, {"BORDERLESS", OPT_BORDERLESS, 0},
  {"SIZEABLE", OPT_SIZEABLE, 0}, {"BACKFILL", OPT_BACKFILL, 1}, {"HIDETITLEBAR", OPT_HIDETITLEBAR, 0},
  {"BRUSH", OPT_BRUSH, 1}, {"STARTCOLOR", OPT_STARTCOLOR, 1}, {"ENDCOLOR", OPT_ENDCOLOR, 1},
  {"DEPTH", OPT_DEPTH, 1}, {"COMPILE", OPT_COMPILE, 1}, {"QUIET", OPT_QUIET, 0},
  {"PUBSCREEN", OPT_PUBSCREEN, 1}, {"BRUSHFILE", OPT_BRUSHFILE, 1}, {"MASTERVOLUME", OPT_MASTERVOLUME, 1},
  {"FIXED", OPT_FIXED, 0}, {"NOSOUND", OPT_NOSOUND, 0}, {"EXETYPE", OPT_EXETYPE, 1},
  {"BESTFIT", OPT_BESTFIT, 0}, {"SCALEPICTURE", OPT_SCALEPICTURE, 0}, {"PICXPOS", OPT_PICXPOS, 1},
  {"PICYPOS", OPT_PICYPOS, 1}, {"PICTRANS", OPT_PICTRANS, 1}, {"FULLSCREEN", OPT_FULLSCREEN, 0},
  {"PRIVATE1", OPT_PRIVATE1, 1}, {"USEQUARTZ", OPT_USEQUARTZ, 0}, {"NOHIDE", OPT_NOHIDE, 0},
  {"OWNSCREEN", OPT_OWNSCREEN, 0}, {"SCRWIDTH", OPT_SCRWIDTH, 1}, {"SCRHEIGHT", OPT_SCRHEIGHT, 1},
  {"FAKEFULLSCREEN", OPT_FAKEFULLSCREEN, 0}, {"HIDEPOINTER", OPT_HIDEPOINTER, 0},
  {"NOMODESWITCH", OPT_NOMODESWITCH, 0}, {"LINKFILES", OPT_LINKFILES, 1}, {"DEBUGDEVICE", OPT_DEBUGDEVICE, 1},
  {nullptr, 0, 0},
};

struct zvExeType {
  const char* name;
  int value;
};
// Matched ignoring case by EXETYPE. The values do not follow table order: AMIGAOS4 is 2 and WARPOS
// is 3.
static const zvExeType ExeTypeTable[] = {
  {"CLASSIC", 0}, {"MORPHOS", 1}, {"WARPOS", 3}, {"AMIGAOS4", 2}, {"AROS", 4},
  {"APPLET", 5}, {"WIN32", 6}, {"LINUX", 7}, {"MACOS", 8}, {nullptr, 0},
};

// Clears every slot, so the struct can be parsed into again.
void FreeOptionValues(zvOptionValues* v) {
  for (int i = 0; i < ZV_OPTION_SLOTS; i++) {
    std::free(v->value[i]);
    v->value[i] = nullptr;
    v->given[i] = 0;
  }
}

// A value whose offset in the option string is at or after `from` is anchored to `folder`; earlier
// values are anchored to the working directory. For example, folder "/home/u" and name
// "pics/b.iff" give "/home/u/pics/b.iff".
int AnchorFileOptions(zvOptionValues* v, size_t from, const char* folder) {
  char current[PATH_MAX];
  if (getcwd(current, sizeof current) == nullptr) current[0] = '\0';
  for (int slot : {OPT_BRUSHFILE, OPT_PRIVATE1, OPT_LINKFILES}) {
    const char* name = v->value[slot];
    const char* base = v->valueAt[slot] >= from ? folder : current;
    // Absolute or empty names are left alone, and so is any name whose base folder could not be
    // read.
    if (!v->given[slot] || name == nullptr || name[0] == '/' || name[0] == '\0' || base[0] == '\0') continue;
    // The backfill's picture is read after the player entered the applet's
    // folder; the others are read or written at once, and keep the name as
    // given (which their messages show) unless it is another folder's.
    if (slot != OPT_BRUSHFILE && std::strcmp(base, current) == 0) continue;
    std::string path = base;
    // A base that already ends in "/", such as the root, gets no second slash.
    if (path.back() != '/') path += '/';
    path += name;
    char* anchored = strdup(path.c_str());
    if (anchored == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    std::free(v->value[slot]);
    v->value[slot] = anchored;
  }
  return 0;
}

// Frees each node with its name and value. The list head ends null, so a second call does nothing.
void FreeCommandLineArgs(zvCommandLineArg** args) {
  while (*args != nullptr) {
    zvCommandLineArg* next = (*args)->next;
    std::free((*args)->name);
    std::free((*args)->value);
    std::free(*args);
    *args = next;
  }
}

const char PlayerUsageLine[] = "Usage: ZorvanePlayer APPLET [-OPTION [VALUE]]...\n";

// Options are packed into lines of at most 76 columns. A line's first entry never wraps, and the
// column grows by what fprintf really printed.
void PrintPlayerHelp(std::FILE* out) {
  std::fputs(PlayerUsageLine, out);
  std::fputs("       ZorvanePlayer --desktop-start APPLET [-OPTION [VALUE]]...\n"
             "Runs the applet. The player's options (in any case):\n",
             out);
  size_t column = 0;
  for (const zvOption* o = OptionTable; o->name != nullptr; o++) {
    // The width matches the printed entry: a separating blank, the dash, the name, and " VALUE" (6
    // characters) when the option takes a value.
    size_t width = std::strlen(o->name) + (o->takesValue ? 7 : 1) + 1;
    if (column > 0 && column + width > 76) {
      std::fputc('\n', out);
      column = 0;
    }
    column += size_t(std::fprintf(out, "%s-%s%s", column == 0 ? "  " : " ", o->name, o->takesValue ? " VALUE" : ""));
  }
  std::fputs("\nAny other -NAME VALUE goes to the script (GetCommandLine). A desktop start\n"
             "takes the options of the applet's icon APPLET.info first; the words after\n"
             "APPLET follow them.\n",
             out);
}

// Words that begin with "-" are copied as they are. Other words are wrapped in quotes, so blanks
// inside a file name keep it one word for the lexer. Words are separated by one blank.
int AppendCommandLineWords(int count, char* const* words, char* out, size_t size) {
  size_t used = std::strlen(out);
  for (int i = 0; i < count; i++) {
    const char* word = words[i];
    bool plain = word[0] == '-';
    const char* blank = used > 0 ? " " : "";
    size_t need = std::strlen(word) + std::strlen(blank) + (plain ? 0 : 2);
    // The need counts the blank, the quotes and the terminator. For "a b" into an empty buffer it
    // is 5, plus 1. A word that does not fit fails the call, and the words already appended stay
    // in out.
    if (used + need + 1 > size) return ZV_ERR_WRONG_ARGUMENTS;
    used += size_t(std::snprintf(out + used, size - used, plain ? "%s%s" : "%s\"%s\"", blank, word));
  }
  return 0;
}

// argv[0] is skipped, and out starts empty even when there are no words.
int BuildCommandLineOptions(int argc, char** argv, char* out, size_t size) {
  out[0] = '\0';
  return argc > 1 ? AppendCommandLineWords(argc - 1, argv + 1, out, size) : 0;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
static bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The lengths must be equal, so "WIN" does not match "WINDOW".
static const zvOption* FindOption(const char* name, size_t length) {
  for (const zvOption* o = OptionTable; o->name != nullptr; o++)
    if (std::strlen(o->name) == length && strncasecmp(o->name, name, length) == 0) return o;
  return nullptr;
}

// The caller owns the terminated copy.
static char* CopyRange(const char* start, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, start, length);
  copy[length] = '\0';
  return copy;
}

// Notes what a refusal of the option string was about: the words at fault
// (cut to a reasonable length) and what is wrong with them.
static int Refuse(char* subject, const char* words, size_t length, const char* problem) {
  const int shown = length > 60 ? 60 : int(length);
  std::snprintf(subject, ZV_PATH_SIZE, "%.*s%s: %s", shown, words, size_t(shown) < length ? "..." : "", problem);
  return ZV_ERR_WRONG_ARGUMENTS;
}

// The lexer waits for at most one value at a time. pendingSlot is a table option that needs its
// value; pendingArg is an unknown option that takes the next word if one follows. Any other word
// is the applet. "game.zv -WINDOW -SPEED 3 -DEPTH 8" gives the path game.zv, WINDOW given, a
// script argument SPEED=3 and DEPTH "8".
int ParseOptionString(const char* text, zvOptionValues* values, zvCommandLineArg** args) {
  int pendingSlot = -1;
  const char* pendingName = nullptr;  // the option that waits for its value, as written
  size_t pendingLength = 0;
  zvCommandLineArg* pendingArg = nullptr;
  zvCommandLineArg** tail = args;
  while (*tail != nullptr) tail = &(*tail)->next;
  values->subject[0] = '\0';
  const char* p = text;
  while (*p != '\0') {
    if (IsBlank(*p)) {
      p++;
      continue;
    }
    if (*p == '-') {
      // A lone "-" gives a zero-length name. No table entry matches it, so it becomes a script
      // argument with an empty name.
      const char* name = ++p;
      while (IsNameChar(*p)) p++;
      size_t length = size_t(p - name);
      // A value can never start with a minus sign, so "-DEPTH -1" is refused.
      if (pendingSlot >= 0) {
        std::string words = std::string(pendingName, pendingLength) + " -" + std::string(name, length);
        return Refuse(values->subject, words.data(), words.size(), "a value cannot begin with a minus sign");
      }
      // The dropped character may be any character, so "-DEPTH=8" gives the value "8".
      if (*p != '\0') p++;  // the character that ends the name is dropped
      while (IsBlank(*p)) p++;
      const zvOption* option = FindOption(name, length);
      // A word can only be an unknown option's value when it directly follows that option.
      pendingArg = nullptr;
      if (option != nullptr && option->takesValue) {
        pendingSlot = option->slot;
        pendingName = name - 1;
        pendingLength = length + 1;
      } else if (option != nullptr) {
        values->given[option->slot] = 1;
      } else {
        // If copying the name fails, the owner frees the node. It joins the list only once its
        // name is set.
        zvOwnedMemory<zvCommandLineArg> made(
            static_cast<zvCommandLineArg*>(std::calloc(1, sizeof(zvCommandLineArg))));
        if (!made || (made->name = CopyRange(name, length)) == nullptr) return ZV_ERR_OUT_OF_MEMORY;
        zvCommandLineArg* arg = made.release();  // the list holds it now
        *tail = arg;
        tail = &arg->next;
        // If another option comes next, the argument keeps a null value.
        pendingArg = arg;
      }
      continue;
    }
    const char* start;
    size_t length;
    // Everything between the quotes, blanks included, is one word. There are no escapes.
    if (*p == '"') {
      start = ++p;
      const char* close = std::strchr(p, '"');
      if (close == nullptr) return Refuse(values->subject, start - 1, std::strlen(start - 1), "the quote is not closed");
      length = size_t(close - start);
      p = close + 1;
    } else {
      start = p;
      while (*p != '\0' && !IsBlank(*p)) p++;
      length = size_t(p - start);
    }
    // These checks apply only to a word taken as the applet name. A second name is refused, as is
    // a name of ZV_PATH_SIZE characters or more.
    if (pendingSlot < 0 && pendingArg == nullptr) {
      if (values->given[OPT_PATH]) return Refuse(values->subject, start, length, "a second applet");
      if (length >= ZV_PATH_SIZE) return Refuse(values->subject, start, length, "the name is too long");
    }
    char* word = CopyRange(start, length);
    if (word == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    if (pendingSlot >= 0) {
      // When an option is repeated, its later value replaces the earlier one. valueAt keeps the
      // value's offset for AnchorFileOptions.
      std::free(values->value[pendingSlot]);
      values->value[pendingSlot] = word;
      values->valueAt[pendingSlot] = size_t(start - text);
      values->given[pendingSlot] = 1;
      pendingSlot = -1;
    } else if (pendingArg != nullptr) {
      pendingArg->value = word;
      pendingArg = nullptr;
    } else {
      values->value[OPT_PATH] = word;
      values->given[OPT_PATH] = 1;
    }
  }
  // An option at the end with no value is named with its dash: "-DEPTH: its value is missing".
  if (pendingSlot >= 0) return Refuse(values->subject, pendingName, pendingLength, "its value is missing");
  return 0;
}

// Gives "" for any slot that is not in the table.
static const char* OptionName(int slot) {
  for (const zvOption* o = OptionTable; o->name != nullptr; o++)
    if (o->slot == slot) return o->name;
  return "";
}

// A number option, truncated toward zero and saturated to 32 bits. A value
// that is no number gives the literal's error (1018 or 1024), whose report
// names the option and its value: "Value expected! (-DEPTH "abc")".
static int NumberOption(const zvOptionValues* v, int slot, int32_t* out, zvPlayerState* s) {
  // Text after the number is not looked at, so "8x" gives 8.
  int consumed, error;
  double d = ParseNumberLiteral(v->value[slot], &consumed, &error);
  if (error != 0) {
    std::snprintf(s->errorSubject, sizeof s->errorSubject, "-%s \"%s\"", OptionName(slot), v->value[slot]);
    return error;
  }
  if (std::isnan(d)) d = 0;
  d = std::trunc(d);
  // For MODEID, values of 2^31 and above keep their unsigned bits, up to 4294967295. ApplyOne's
  // uint32 cast gets them back: "$80000000" gives 2147483648.
  if (slot == OPT_MODEID && d >= 2147483648.0) {
    *out = int32_t(uint32_t(d > 4294967295.0 ? 4294967295.0 : d));
    return 0;
  }
  *out = d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : int32_t(d);
  return 0;
}

static int RefuseBackfill(zvPlayerState* s, const char* problem) {
  std::snprintf(s->errorSubject, sizeof s->errorSubject, "%s", problem);
  return ZV_ERR_BACKFILL;
}

// RAINBOW and GRADIENT share kind 2, so both need two colours. TEXTURE and PICTURE need a brush
// number or a brush file, but not both. All of these checks come before any field is set.
static int ApplyBackfill(const zvOptionValues* v, zvPlayerState* s) {
  static const struct { const char* name; int kind; } kinds[] = {
    {"COLOR", 1}, {"RAINBOW", 2}, {"GRADIENT", 2}, {"TEXTURE", 3}, {"PICTURE", 4}};
  int kind = 0;
  for (const auto& k : kinds)
    if (strcasecmp(k.name, v->value[OPT_BACKFILL]) == 0) kind = k.kind;
  if (kind == 0) {
    std::snprintf(s->errorSubject, sizeof s->errorSubject,
                  "-BACKFILL \"%.60s\": the kinds are COLOR, GRADIENT, RAINBOW, TEXTURE and PICTURE",
                  v->value[OPT_BACKFILL]);
    return ZV_ERR_BACKFILL;
  }
  bool brush = v->given[OPT_BRUSH], brushFile = v->given[OPT_BRUSHFILE];
  bool start = v->given[OPT_STARTCOLOR], end = v->given[OPT_ENDCOLOR];
  if (brush && brushFile) return RefuseBackfill(s, "-BRUSH and -BRUSHFILE: give one of them");
  if (kind == 1 && !start) return RefuseBackfill(s, "-BACKFILL COLOR needs -STARTCOLOR");
  if (kind == 2 && (!start || !end)) return RefuseBackfill(s, "-BACKFILL GRADIENT needs -STARTCOLOR and -ENDCOLOR");
  if ((kind == 3 || kind == 4) && !brush && !brushFile)
    return RefuseBackfill(s, kind == 3 ? "-BACKFILL TEXTURE needs -BRUSH or -BRUSHFILE"
                                       : "-BACKFILL PICTURE needs -BRUSH or -BRUSHFILE");
  s->backfillKind = kind;
  int e;
  if (brush && (e = NumberOption(v, OPT_BRUSH, &s->backfillBrush, s)) != 0) return e;
  // The copy is held by the player state.
  if (brushFile && (s->backfillBrushFile = strdup(v->value[OPT_BRUSHFILE])) == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  if (start && (e = NumberOption(v, OPT_STARTCOLOR, &s->backfillStartColor, s)) != 0) return e;
  if (end && (e = NumberOption(v, OPT_ENDCOLOR, &s->backfillEndColor, s)) != 0) return e;
  return 0;
}

// The public screens are the monitors (LockPubScreen).
static int LockNamedPubScreen(const char* name, zvPlayerState* s) {
  int code = LockPubScreen(name);
  if (code != 0) return code;
  s->windowed = 1;
  return 0;
}

// Two display options that exclude each other.
static int RefuseTogether(zvPlayerState* s, const char* pair) {
  std::snprintf(s->errorSubject, sizeof s->errorSubject, "%s: give one of them", pair);
  return ZV_ERR_WRONG_ARGUMENTS;
}

static int ApplyOne(const zvOptionValues* v, int slot, zvPlayerState* s) {
  int32_t n;
  int e = 0;
  switch (slot) {
    case OPT_MODEID:
      // The uint32 cast brings back the unsigned bits that NumberOption kept for large mode ids.
      if ((e = NumberOption(v, slot, &n, s)) == 0) s->modeId = uint32_t(n);
      return e;
    case OPT_WINDOW: s->windowed = 1; return 0;
    case OPT_BORDERLESS: s->borderless = 1; return 0;
    case OPT_SIZEABLE: s->sizeable = 1; return 0;
    case OPT_BACKFILL: return ApplyBackfill(v, s);
    case OPT_HIDETITLEBAR: s->hideTitleBar = 1; return 0;
    case OPT_DEPTH: return NumberOption(v, slot, &s->depth, s);
    case OPT_COMPILE: s->compileOnly = 1; return 0;
    case OPT_QUIET: s->quiet = 1; return 0;
    case OPT_PUBSCREEN: return LockNamedPubScreen(v->value[slot], s);
    case OPT_MASTERVOLUME: return NumberOption(v, slot, &s->masterVolume, s);
    case OPT_FIXED: s->fixed = 1; return 0;
    case OPT_NOSOUND: s->noSound = 1; return 0;
    case OPT_EXETYPE:
      for (const zvExeType* t = ExeTypeTable; t->name != nullptr; t++) {
        if (strcasecmp(t->name, v->value[slot]) == 0) {
          s->exeType = t->value;
          return 0;
        }
      }
      // An unknown type gives its code without a subject.
      return ZV_ERR_UNKNOWN_EXECUTABLE_TYPE;
    case OPT_BESTFIT: s->bestFit = 1; return 0;
    case OPT_SCALEPICTURE: s->scalePicture = 1; return 0;
    case OPT_PICXPOS: return NumberOption(v, slot, &s->backfillPicX, s);
    case OPT_PICYPOS: return NumberOption(v, slot, &s->backfillPicY, s);
    case OPT_PICTRANS: return NumberOption(v, slot, &s->picTransparency, s);
    case OPT_PRIVATE1:
      std::free(DumpFileName);
      DumpFileName = strdup(v->value[slot]);
      return DumpFileName == nullptr ? ZV_ERR_OUT_OF_MEMORY : 0;
    case OPT_NOHIDE: s->noHide = 1; return 0;
    case OPT_OWNSCREEN:
      // This check is made here and again after the loop, so the pair is refused whichever slot
      // comes first.
      if (v->given[OPT_FULLSCREEN] || v->given[OPT_FAKEFULLSCREEN])
        return RefuseTogether(s, v->given[OPT_FULLSCREEN] ? "-OWNSCREEN and -FULLSCREEN" : "-OWNSCREEN and -FAKEFULLSCREEN");
      s->windowed = 0;
      return 0;
    case OPT_SCRWIDTH: return NumberOption(v, slot, &s->screenWidth, s);
    case OPT_SCRHEIGHT: return NumberOption(v, slot, &s->screenHeight, s);
    case OPT_HIDEPOINTER: s->hidePointer = 1; return 0;
    case OPT_NOMODESWITCH: s->noModeSwitch = 1; return 0;
    case OPT_DEBUGDEVICE: DebugDeviceFlag = 1; return 0;
    default: return 0;  // read elsewhere (BRUSH, STARTCOLOR, ...) or without effect
  }
}

int ApplyOptions(const zvOptionValues* v, zvPlayerState* s) {
  // Slots are applied in slot order, and the first error stops the loop. Slot 0 is never applied
  // here.
  for (int slot = 1; slot < ZV_OPTION_SLOTS; slot++) {
    if (!v->given[slot]) continue;
    int e;
    // The link-file database is read only when compiling; otherwise the option has no effect.
    if (slot == OPT_LINKFILES)
      e = v->given[OPT_COMPILE] ? ReadLinkFileDatabase(v->value[slot], s) : 0;
    else
      e = ApplyOne(v, slot, s);
    if (e != 0) return e;
  }
  // The display mode is chosen after the loop. FAKEFULLSCREEN (6) is tried before FULLSCREEN (2),
  // and each is refused next to OWNSCREEN.
  if (v->given[OPT_FAKEFULLSCREEN]) {
    if (v->given[OPT_OWNSCREEN] || v->given[OPT_FULLSCREEN])
      return RefuseTogether(s, v->given[OPT_OWNSCREEN] ? "-FAKEFULLSCREEN and -OWNSCREEN" : "-FAKEFULLSCREEN and -FULLSCREEN");
    s->displayMode = 6;
  } else if (v->given[OPT_FULLSCREEN]) {
    if (v->given[OPT_OWNSCREEN]) return RefuseTogether(s, "-FULLSCREEN and -OWNSCREEN");
    s->displayMode = 2;
  }
  return 0;
}

// zenity on an X display, for the text, number, file, drawer, button and
// screen-mode requesters (the buttons and the modes as lists to pick from).
// zenity runs as a child process (requester_process.h); every text reaches
// it as plain data: its own escapes and markup are escaped.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/files/assigns.h"
#include "platform/requesters/requester_backend.h"
#include "platform/requesters/requester_process.h"
#include "platform/requesters/requester_text.h"
#include "platform/requesters/requesters.h"

// What separates the names of a multi-select: never inside an absolute
// path the file chooser gives back.
static const char kSeparator[] = "//";

// The zenity program on PATH, or empty.
static std::string ZenityPath() {
  std::string path;
  const char* list = std::getenv("PATH");
  std::string dirs = list != nullptr ? list : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/zenity";
      struct stat st;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
        path = candidate;
        break;
      }
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return path;
}

static bool ZenityServes(const zvRequest* request) {
  if (request->kind == ZV_REQUEST_MESSAGE) return false;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return false;
  // A run on SDL's headless drivers is headless, whatever DISPLAY says.
  return !HeadlessVideoDriver() && !ZenityPath().empty();
}

// zenity reads backslash escapes in its texts: each backslash doubled
// keeps it. Labels take "_" as the mnemonic mark, markup takes &, < and >.
static std::string ZenityText(const char* latin1, bool markup) {
  std::string utf8 = Latin1ToUtf8(latin1), out;
  for (char c : utf8) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '_': out += markup ? "_" : "__"; break;
      case '&': out += markup ? "&amp;" : "&"; break;
      case '<': out += markup ? "&lt;" : "<"; break;
      case '>': out += markup ? "&gt;" : ">"; break;
      default: out += c; break;
    }
  }
  return out;
}

// The host directory of an initial drawer ("" stays the current one).
static std::string HostDrawer(const char* drawer) {
  if (drawer == nullptr || drawer[0] == '\0') return "";
  char host[4096];
  if (!ResolveAssignPath(drawer, host, sizeof host)) return "";
  return Latin1ToUtf8(host);
}

// The list rows of a button requester: each button's number, then its label.
static std::string ButtonRows(const char* buttons, int* buttonCount) {
  std::string rows;
  int count = CountButtons(buttons);
  *buttonCount = count;
  const char* item = buttons != nullptr ? buttons : "";
  for (int i = 0; i < count; i++) {
    const char* bar = std::strchr(item, '|');
    std::string label = bar != nullptr ? std::string(item, size_t(bar - item)) : std::string(item);
    for (char& c : label)
      if (c == '\n' || c == '\r') c = ' ';
    rows += std::to_string(ButtonNumber(i, count)) + "\n" + Latin1ToUtf8(label.c_str()) + "\n";
    item = bar != nullptr ? bar + 1 : item + std::strlen(item);
  }
  return rows;
}

// The rows of the screen-mode list: each mode's index, then its size and
// depth as the user reads them. The mode chosen at the start comes first,
// where the list's cursor starts.
static std::string ModeRows(const zvRequest* request, int* modeCount) {
  std::string rows;
  *modeCount = request->modeCount;
  int first = request->initialMode >= 0 && request->initialMode < request->modeCount ? request->initialMode : 0;
  for (int n = 0; n < request->modeCount; n++) {
    int i = n == 0 ? first : n <= first ? n - 1 : n;
    const zvScreenModeItem& m = request->modes[i];
    rows += std::to_string(i) + "\n" + std::to_string(m.width) + " x " + std::to_string(m.height) + "\n" +
            std::to_string(m.depth) + " bit\n";
  }
  return rows;
}

static std::vector<std::string> ZenityArguments(const zvRequest* request) {
  std::vector<std::string> args{"zenity"};
  // Over the display's window, which it keeps from the keyboard while open.
  if (unsigned long parent = RequesterParentWindow(); parent != 0)
    args.insert(args.end(), {"--attach=" + std::to_string(parent), "--modal"});
  if (request->title != nullptr && request->title[0] != '\0') args.push_back("--title=" + Latin1ToUtf8(request->title));
  switch (request->kind) {
    case ZV_REQUEST_SYSTEM:
      // The rows come on standard input: as arguments, a label that starts
      // with "-" would be taken for an option.
      args.push_back("--list");
      args.push_back("--text=" + ZenityText(request->text, true));
      args.insert(args.end(), {"--column=", "--column=", "--hide-column=1", "--print-column=1", "--hide-header"});
      break;
    case ZV_REQUEST_SCREENMODE:
      args.insert(args.end(), {"--list", "--text=" + ZenityText(request->text, true), "--column=", "--column=Size",
                               "--column=Depth", "--hide-column=1", "--print-column=1", "--height=400"});
      break;
    case ZV_REQUEST_TEXT:
    case ZV_REQUEST_NUMBER:
      args.push_back("--entry");
      args.push_back("--text=" + ZenityText(request->text, false));
      if (request->initial != nullptr) args.push_back("--entry-text=" + Latin1ToUtf8(request->initial));
      if (request->invisible) args.push_back("--hide-text");
      break;
    case ZV_REQUEST_FILE: {
      args.push_back("--file-selection");
      std::string drawer = HostDrawer(request->drawer);
      std::string start = drawer.empty() ? "" : drawer + (drawer.back() == '/' ? "" : "/");
      if (request->file != nullptr) start += Latin1ToUtf8(request->file);
      if (!start.empty()) args.push_back("--filename=" + start);
      if (request->mode == ZV_REQUEST_MULTISELECT) {
        args.push_back("--multiple");
        args.push_back(std::string("--separator=") + kSeparator);
      }
      if (request->mode == ZV_REQUEST_SAVEMODE) args.push_back("--save");
      std::string globs = FilePatternGlobs(request->pattern);
      if (!globs.empty()) {
        // zenity splits a filter at "|": the name shows the pattern without it.
        std::string name = Latin1ToUtf8(request->pattern);
        for (char& c : name)
          if (c == '|') c = ',';
        args.push_back("--file-filter=" + name + " | " + globs);
        args.push_back("--file-filter=#? | *");
      }
      break;
    }
    default: {
      args.push_back("--file-selection");
      args.push_back("--directory");
      std::string drawer = HostDrawer(request->drawer);
      if (!drawer.empty()) args.push_back("--filename=" + drawer + (drawer.back() == '/' ? "" : "/"));
      if (request->mode == ZV_REQUEST_SAVEMODE) args.push_back("--save");
      break;
    }
  }
  return args;
}

static bool ZenityStart(const zvRequest* request, zvPendingRequest* pending) {
  *pending = zvPendingRequest{};
  pending->kind = request->kind;
  pending->fd = -1;
  pending->pid = -1;
  std::vector<std::string> args = ZenityArguments(request);
  std::string rows;
  if (request->kind == ZV_REQUEST_SYSTEM) rows = ButtonRows(request->buttons, &pending->buttonCount);
  if (request->kind == ZV_REQUEST_SCREENMODE) {
    rows = ModeRows(request, &pending->buttonCount);
    pending->initialMode = request->initialMode;
  }
  return StartRequesterProcess(ZenityPath(), args, rows, pending);
}

// The answer from zenity's exit status and output.
static void ZenityAnswer(zvPendingRequest* pending, int status) {
  CancelAnswer(pending);
  zvRequestAnswer& answer = pending->answer;
  // Cancelled, the window closed, or zenity ended by a signal: no choice.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 1) return;
  int code = WEXITSTATUS(status);
  if (code != 0) {
    answer.status = -1;
    return;
  }
  std::string out = pending->output;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  answer.status = 1;
  switch (pending->kind) {
    case ZV_REQUEST_SYSTEM: {
      char* end = nullptr;
      long number = std::strtol(out.c_str(), &end, 10);
      // Nothing picked from the list counts as the rightmost button.
      answer.button = end != out.c_str() && number >= 0 && number < pending->buttonCount ? int(number) : 0;
      break;
    }
    case ZV_REQUEST_SCREENMODE: {
      char* end = nullptr;
      long index = std::strtol(out.c_str(), &end, 10);
      // OK with nothing picked takes the mode chosen when it opened.
      if (end == out.c_str()) index = pending->initialMode;
      answer.mode = index >= 0 && index < pending->buttonCount ? int(index) : -1;
      if (answer.mode < 0) answer.status = 0;
      break;
    }
    case ZV_REQUEST_TEXT:
    case ZV_REQUEST_NUMBER:
      answer.text = Utf8ToLatin1(out);
      break;
    default: {
      size_t start = 0;
      while (start < out.size()) {
        size_t cut = out.find(kSeparator, start);
        std::string path = out.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (!path.empty()) answer.paths.push_back(Utf8ToLatin1(path));
        if (cut == std::string::npos) break;
        start = cut + sizeof kSeparator - 1;
      }
      break;
    }
  }
}

static bool ZenityPoll(zvPendingRequest* pending, int waitMs) {
  if (pending->finished) return true;
  int status = 0;
  if (!PollRequesterProcess(pending, waitMs, &status)) return false;
  ZenityAnswer(pending, status);
  return true;
}

static void ZenityClose(zvPendingRequest* pending) {
  EndRequesterProcess(pending);
  CancelAnswer(pending);
}

const zvRequesterBackend ZenityRequesters = {"zenity", ZenityServes, ZenityStart, ZenityPoll, ZenityClose};

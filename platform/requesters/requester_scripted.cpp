// Scripted answers: ZV_REQUESTER_ANSWERS names a file whose lines answer
// the requesters in the order they open, one line each:
//   a number     the button of a message or system requester (1, 2, ... from
//                the left, 0 the rightmost)
//   any text     the text of a text or number requester; the path of a file
//                or drawer requester (taken from the drawer the requester
//                starts in unless it begins with "/" or an assign); several
//                paths separated by tabs for a multi-select file requester
//   WxH, WxHxD   the screen mode of that width and height (and depth) in
//                the screen-mode requester's list, the first listed of that
//                size without a depth; a mode not listed cancels
//   !cancel      the user cancels
//   !quit        the user asks the program to quit while the requester is
//                open (requesters that pump events stay open until the pump
//                has seen it; the others are cancelled)
//   !fail        the requester cannot be shown
//   !!text       the text "!text"
// Out of answers, every requester is cancelled. A file that cannot be read
// stops the player's start (LoadScriptedAnswers). A message box's text is
// on standard error as always (requesters.cpp), so that reports are never
// lost.
#include <cstdlib>
#include <cstring>

#include "platform/files/assigns.h"
#include "platform/files/setting_file.h"
#include "platform/requesters/requester_backend.h"
#include "platform/system/setting_files.h"
#include "platform/system/signals.h"

enum { ZV_ANSWER_FILE_LIMIT = 1 << 20 };

struct zvScriptedAnswers {
  int loaded;
  std::vector<std::string> lines;
  size_t next;
};
static zvScriptedAnswers Answers = {0, {}, 0};

static const char* AnswerFileName() { return SettingFileName("ZV_REQUESTER_ANSWERS"); }

// Reads the file once. -1 when it cannot be read (said on standard error):
// every requester is then cancelled.
static int LoadAnswers() {
  if (Answers.loaded) return Answers.loaded > 0 ? 0 : -1;
  std::string bytes;
  if (ReadSettingFile("ZV_REQUESTER_ANSWERS", "read the requester answers", ZV_ANSWER_FILE_LIMIT, &bytes) != 0) {
    Answers.loaded = -1;
    return -1;
  }
  Answers.loaded = 1;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Answers.lines.push_back(line);
    start = end + 1;
  }
  return 0;
}

int LoadScriptedAnswers() {
  RewindScriptedAnswers();
  return LoadAnswers();
}

void RewindScriptedAnswers() {
  Answers.loaded = 0;
  Answers.lines.clear();
  Answers.next = 0;
}

static bool ScriptedServes(const zvRequest* request) {
  (void)request;
  return AnswerFileName() != nullptr;
}

// The path as the user would have picked it in the requester's drawer.
static std::string InDrawer(const char* drawer, const std::string& path) {
  if (drawer == nullptr || drawer[0] == '\0' || path[0] == '/' || IsAssignPath(path.c_str())) return path;
  std::string joined = drawer;
  char last = joined.back();
  if (last != '/' && last != ':') joined += '/';
  return joined + path;
}

static void SplitPaths(const char* drawer, const std::string& line, std::vector<std::string>* paths) {
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    std::string path = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    if (!path.empty()) paths->push_back(InDrawer(drawer, path));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
}

// The index of the listed mode a line "WxH" or "WxHxD" names, -1 for none.
static int ListedMode(const zvRequest* request, const std::string& line) {
  long size[3] = {0, 0, -1};
  const char* p = line.c_str();
  for (int i = 0; i < 3; i++) {
    if (*p < '0' || *p > '9') return -1;
    char* end = nullptr;
    size[i] = std::strtol(p, &end, 10);
    p = end;
    if (*p == '\0' && i >= 1) break;
    if (*p != 'x' || i == 2) return -1;
    p++;
  }
  for (int i = 0; i < request->modeCount; i++) {
    const zvScreenModeItem& m = request->modes[i];
    if (m.width == size[0] && m.height == size[1] && (size[2] < 0 || m.depth == size[2])) return i;
  }
  return -1;
}

static bool AnswerFromScript(const zvRequest* request, zvPendingRequest* pending) {
  *pending = zvPendingRequest{};
  pending->kind = request->kind;
  pending->fd = -1;
  LoadAnswers();
  CancelAnswer(pending);
  if (Answers.next >= Answers.lines.size()) return true;
  std::string line = Answers.lines[Answers.next++];
  if (line == "!fail") return false;
  if (line == "!cancel") return true;
  if (line == "!quit") {
    SignalMainTask(SIGBREAKF_CTRL_C);
    if (request->pumpsEvents) {
      pending->finished = 0;
      pending->staysOpen = 1;
    }
    return true;
  }
  if (line.compare(0, 2, "!!") == 0) line.erase(0, 1);
  zvRequestAnswer& answer = pending->answer;
  answer.status = 1;
  switch (request->kind) {
    case ZV_REQUEST_MESSAGE:
    case ZV_REQUEST_SYSTEM: {
      int count = CountButtons(request->buttons);
      char* end = nullptr;
      long number = std::strtol(line.c_str(), &end, 10);
      answer.button = end != line.c_str() && number >= 0 && number < count ? int(number) : 0;
      break;
    }
    case ZV_REQUEST_TEXT:
    case ZV_REQUEST_NUMBER:
      answer.text = line;
      break;
    case ZV_REQUEST_SCREENMODE:
      answer.mode = ListedMode(request, line);
      if (answer.mode < 0) answer.status = 0;
      break;
    case ZV_REQUEST_FILE:
      SplitPaths(request->drawer, line, &answer.paths);
      if (answer.paths.size() > 1 && request->mode != ZV_REQUEST_MULTISELECT) answer.paths.resize(1);
      break;
    default:
      if (!line.empty()) answer.paths.push_back(InDrawer(request->drawer, line));
      break;
  }
  return true;
}

static bool ScriptedStart(const zvRequest* request, zvPendingRequest* pending) {
  return AnswerFromScript(request, pending);
}

static void ScriptedClose(zvPendingRequest* pending) { CancelAnswer(pending); }

const zvRequesterBackend ScriptedRequesters = {"scripted", ScriptedServes, ScriptedStart, PollFinished,
                                               ScriptedClose};

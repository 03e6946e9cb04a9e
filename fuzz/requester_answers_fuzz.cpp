// Fuzz target: any bytes as a scripted answers file, read as the requesters
// read it, each line answering a requester of the next kind in turn; and
// the same bytes as host text and as an extension list. Answers must stay
// inside what each requester can give, and text must come back from the
// host as it went out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/requesters/requester_backend.h"
#include "platform/requesters/requester_text.h"

// Shared by all runs: each input is written into it before the requesters read it, and its path
// reaches them through ZV_REQUESTER_ANSWERS.
static FuzzFile AnswerFile = {-1, {}};

// A requester that was not shown is not checked at all. A shown one must be answered or still
// open, with status -1, 0 or 1, and only status 1 may carry text or paths. A mode other than -1 is
// allowed only from a screen mode requester that chose, so with modeCount 0 no chosen mode can
// pass.
static void CheckAnswer(const zvRequest* request, const zvPendingRequest* pending, bool shown) {
  const zvRequestAnswer& a = pending->answer;
  if (!shown) return;
  if (!pending->finished && !pending->staysOpen) FuzzFail("a requester neither answered nor open");
  if (a.status < -1 || a.status > 1) FuzzFail("an answer outside chosen, cancelled, not shown");
  if (a.button < 0 || a.button >= CountButtons(request->buttons)) FuzzFail("a button the requester does not have");
  if (a.status != 1 && (!a.text.empty() || !a.paths.empty())) FuzzFail("a cancelled requester with a choice");
  if (request->kind == ZV_REQUEST_FILE && request->mode != ZV_REQUEST_MULTISELECT && a.paths.size() > 1)
    FuzzFail("several files from a single choice");
  if (request->kind == ZV_REQUEST_DRAWER && a.paths.size() > 1) FuzzFail("several drawers");
  if (request->kind == ZV_REQUEST_SCREENMODE && a.status == 1 && (a.mode < 0 || a.mode >= request->modeCount))
    FuzzFail("a screen mode the requester does not list");
  if (request->kind != ZV_REQUEST_SCREENMODE && a.mode != -1) FuzzFail("a screen mode from another requester");
  for (const std::string& path : a.paths)
    if (path.empty()) FuzzFail("an empty path");
}

// Sixty-four requests cycle through seven kinds, with the file kind twice, so file requesters come
// at rounds 3, 4, 10, 11 and so on.
static void AnswerAll() {
  static const int kinds[] = {ZV_REQUEST_SYSTEM, ZV_REQUEST_TEXT,   ZV_REQUEST_NUMBER,    ZV_REQUEST_FILE,
                              ZV_REQUEST_FILE,   ZV_REQUEST_DRAWER, ZV_REQUEST_SCREENMODE};
  static const zvScreenModeItem modes[] = {{0, 1024, 768, 32}, {3, 800, 600, 16}, {5, 800, 600, 32}};
  for (int round = 0; round < 64; round++) {
    zvRequest request{};
    request.kind = kinds[round % 7];
    request.title = "t";
    request.buttons = "A|B|C";
    // Multiselect falls on rounds 4, 16, 28, 40 and 52, of which only 4 and 52 are file rounds.
    request.mode = round % 12 == 4 ? ZV_REQUEST_MULTISELECT : 0;
    request.drawer = round % 3 == 0 ? "/d" : nullptr;
    request.modes = modes;
    // Even rounds list three modes and odd rounds none, so screen mode rounds 6, 20, 34, 48 and 62
    // have a list and rounds 13, 27, 41 and 55 do not.
    request.modeCount = round % 2 == 0 ? 3 : 0;
    zvPendingRequest pending{};
    bool shown = ScriptedRequesters.start(&request, &pending);
    CheckAnswer(&request, &pending, shown);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (OpenFuzzFile(&AnswerFile, "answers") && SetFuzzFileBytes(&AnswerFile, data, size)) {
    // The path is set before the rewind, so the scripted answers start again from this input's
    // first line.
    setenv("ZV_REQUESTER_ANSWERS", AnswerFile.path, 1);
    RewindScriptedAnswers();
    AnswerAll();
  }
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string latin1 = Utf8ToLatin1(bytes);
  if (latin1.size() > bytes.size()) FuzzFail("host text grew on its way in");
  // The text is cut at the first NUL, since the c_str calls below would stop there anyway.
  std::string text = latin1.substr(0, latin1.find('\0'));
  if (Utf8ToLatin1(Latin1ToUtf8(text.c_str())) != text) FuzzFail("text changed on its way out and back");
  char pattern[256];
  BuildFilePattern(text.c_str(), pattern, sizeof pattern);
  // A length of 256 or more would mean BuildFilePattern left no terminator inside the buffer.
  if (std::strlen(pattern) >= sizeof pattern) FuzzFail("a pattern beyond its buffer");
  (void)FilePatternGlobs(pattern);
  return 0;
}

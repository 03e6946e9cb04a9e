// Requester texts: Latin-1 and UTF-8, file patterns.
#include "platform/requesters/requester_text.h"

#include <cstdio>
#include <cstring>

std::string Latin1ToUtf8(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++) {
    if (*p < 0x80) {
      out += char(*p);
    } else {
      // A byte from 0x80 up takes two UTF-8 bytes, its top two bits after 0xC0 and its low six
      // after 0x80: 0xE9 gives 0xC3 0xA9.
      out += char(0xC0 | (*p >> 6));
      out += char(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToLatin1(const std::string& text) {
  std::string out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    unsigned c = *p;
    if (c < 0x80) {
      out += char(c);
      p++;
      continue;
    }
    // The lead byte gives the count of continuation bytes: 0xC2–0xDF one, 0xE0–0xEF two, 0xF0–0xF7
    // three; 0x80–0xC1 and 0xF8 up lead nothing.
    int follow = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? (c < 0xF0 ? 2 : -1) : c >= 0xC2 ? 1 : -1;
    // A sequence cut short by the text's end also gives '?'; only the lead is skipped, so its
    // followers are read again as bytes of their own.
    if (follow < 0 || end - p <= follow) {
      out += '?';
      p++;
      continue;
    }
    // 0x3F >> follow keeps the lead's payload bits: 0x1F, 0x0F or 0x07.
    unsigned code = c & (0x3F >> follow);
    bool valid = true;
    for (int i = 1; i <= follow; i++) {
      if ((p[i] & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    static const unsigned smallest[4] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms are refused: E0 80 80 decodes to 0, below the 0x800 that three bytes must
    // reach.
    if (!valid || code < smallest[follow]) {
      out += '?';
      p++;
      continue;
    }
    // A valid code above 0xFF has no Latin-1 form; its whole sequence becomes one '?'.
    out += code <= 0xFF ? char(code) : '?';
    p += follow + 1;
  }
  return out;
}

void BuildFilePattern(const char* extensions, char* pattern, size_t size) {
  // With no room nothing is written; snprintf cuts longer patterns to size.
  if (size == 0) return;
  const char* list = extensions != nullptr ? extensions : "";
  if (list[0] == '\0' || list[0] == '*' || std::strcmp(list, "#?") == 0) {
    std::snprintf(pattern, size, "#?");
    return;
  }
  if (list[0] == '#') {
    std::snprintf(pattern, size, "%s", list);
    return;
  }
  std::string out = "#?(";
  const char* item = list;
  for (;;) {
    const char* bar = std::strchr(item, '|');
    size_t length = bar != nullptr ? size_t(bar - item) : std::strlen(item);
    if (item != list) out += '|';
    // "jpg|.png" gives "#?(.jpg|.png)"; an empty item between two bars becomes a lone ".".
    if (length == 0 || item[0] != '.') out += '.';
    out.append(item, length);
    if (bar == nullptr) break;
    item = bar + 1;
  }
  out += ')';
  std::snprintf(pattern, size, "%s", out.c_str());
}

// One alternative of a wildcard pattern as a glob: "#?" is "*", "?" stays;
// the other wildcard characters have no plain glob form.
static bool AlternativeGlob(const std::string& item, std::string* glob) {
  glob->clear();
  for (size_t i = 0; i < item.size(); i++) {
    char c = item[i];
    if (c == '#' && i + 1 < item.size() && item[i + 1] == '?') {
      *glob += '*';
      i++;
    } else if (c == '?') {
      *glob += '?';
    } else if (std::strchr("#()|~%[]'*", c) != nullptr || c == ' ') {
      // A blank is refused too, since blanks separate the globs in the result.
      return false;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      // Patterns match without regard to case, host globs with it.
      *glob += '[';
      *glob += char(c | 0x20);
      *glob += char(c & ~0x20);
      *glob += ']';
    } else {
      *glob += c;
    }
  }
  // An alternative that yields nothing has no glob.
  return !glob->empty();
}

std::string FilePatternGlobs(const char* pattern) {
  std::string text = pattern != nullptr ? pattern : "";
  if (text.empty() || text == "#?" || text == "*") return "";
  // "prefix(a|b|c)suffix" with one group: each alternative between prefix and suffix.
  size_t open = text.find('(');
  size_t close = text.rfind(')');
  std::string prefix = text, suffix;
  std::string group;
  // "#?(.jpg|.gif)" splits into prefix "#?", group ".jpg|.gif" and suffix "".
  if (open != std::string::npos && close != std::string::npos && close > open) {
    prefix = text.substr(0, open);
    group = text.substr(open + 1, close - open - 1);
    suffix = text.substr(close + 1);
    // A group nested inside the outermost parentheses, or an unmatched one, has no glob form.
    if (group.find('(') != std::string::npos) return "";
  } else if (open != std::string::npos || close != std::string::npos) {
    return "";
  }
  std::string globs, glob;
  size_t start = 0;
  // Without a group the loop still runs once, on the prefix alone.
  do {
    size_t bar = group.find('|', start);
    std::string item = prefix + group.substr(start, bar == std::string::npos ? std::string::npos : bar - start) + suffix;
    // One alternative without a glob empties the whole result, so the chooser never filters by
    // part of the pattern.
    if (!AlternativeGlob(item, &glob)) return "";
    if (!globs.empty()) globs += ' ';
    globs += glob;
    start = bar == std::string::npos ? std::string::npos : bar + 1;
  } while (start != std::string::npos);
  return globs;
}

// The lexer of the test dialect.
#include "tools/zvc/lexer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The order matches the keyword tokens from TK_AND on, so ReadToken turns a match at index i into
// TK_AND + i, and ZvcTokenText maps back by subtraction; for example, "gosub" at index 9 becomes
// TK_GOSUB.
const char* const kKeywords[] = {
    "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "gosub", "if",
    "in", "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"};
// Texts of the multi-character symbol tokens, in enum order from TK_CONCAT to TK_DBCOLON; only
// ZvcTokenText reads them.
const char* const kSymbols[] = {"..", "...", "==", ">=", "<=", "~=", "//", "<<", ">>", "::"};

constexpr int kKeywordCount = int(sizeof(kKeywords) / sizeof(kKeywords[0]));
// 1 << 20 is 1048576 characters; every reader of a name, number or string checks its text against
// it through CheckLength.
constexpr size_t kMaxTokenLength = 1 << 20;  // longest name, number or string

int Current(const ZvcLexer* ls) {
  // The unsigned cast keeps bytes above 127 in 0..255, so only the end of the source gives -1,
  // which the readers treat as end of input.
  return ls->pos < ls->source->size() ? (unsigned char)(*ls->source)[ls->pos] : -1;
}
// Looks past pos without moving it; ReadToken uses this for two-character decisions such as "--",
// "[[" and "..".
int PeekAt(const ZvcLexer* ls, size_t offset) {
  size_t p = ls->pos + offset;
  return p < ls->source->size() ? (unsigned char)(*ls->source)[p] : -1;
}
bool IsNewline(int c) { return c == '\n' || c == '\r'; }
bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Lowers only ASCII capitals; every other byte passes unchanged.
char Lower(int c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Skips one line break ("\n", "\r", "\r\n" or "\n\r") and counts it.
void SkipNewline(ZvcLexer* ls) {
  // The first character is remembered so that "\r\n" or "\n\r" counts as one break while "\n\n"
  // counts as two; line rises once per call.
  int c = Current(ls);
  ls->pos++;
  int d = Current(ls);
  if (IsNewline(d) && d != c) ls->pos++;
  ls->line++;
}

void CheckLength(ZvcLexer* ls, size_t n, int line) {
  // The error names the line passed in, usually where the token began, not where reading stopped.
  if (n > kMaxTokenLength) ZvcErrorAt(ls, line, "token too long");
}

// Reads a name from the current position, lower-cased.
std::string ReadName(ZvcLexer* ls) {
  std::string s;
  // Each character is lowered as it is read, so "WaitEvent" and "waitevent" give the same name and
  // keywords match in any case.
  while (IsAlnum(Current(ls))) {
    s.push_back(Lower(Current(ls)));
    ls->pos++;
    CheckLength(ls, s.size(), ls->line);
  }
  return s;
}

// A hexadecimal number after its prefix: at least one digit, the value as an
// unsigned integer (read as a double, so any length stays finite enough).
double ReadHexDigits(ZvcLexer* ls, int line) {
  double v = 0;
  int digits = 0;
  // For example, "$1F" gives v = 1, then 1 * 16 + 15 = 31.
  while (IsHexDigit(Current(ls))) {
    int c = Current(ls);
    int d = IsDigit(c) ? c - '0' : Lower(c) - 'a' + 10;
    v = v * 16 + d;
    ls->pos++;
    digits++;
  }
  // Rejects a bare prefix such as "$" or "0x", and hex digits run straight into a letter, such as
  // "$1g".
  if (digits == 0 || IsAlpha(Current(ls))) ZvcErrorAt(ls, line, "malformed number");
  return v;
}

double ReadNumber(ZvcLexer* ls) {
  int line = ls->line;
  // '$' is a second hex prefix beside "0x" and "0X".
  if (Current(ls) == '$') {
    ls->pos++;
    return ReadHexDigits(ls, line);
  }
  if (Current(ls) == '0' && (PeekAt(ls, 1) == 'x' || PeekAt(ls, 1) == 'X')) {
    ls->pos += 2;
    return ReadHexDigits(ls, line);
  }
  std::string s;
  while (IsDigit(Current(ls))) s.push_back(char(Current(ls))), ls->pos++;
  // A dot followed by another dot is the concatenation operator, so "1..x" reads the number 1 and
  // leaves ".." for the next token.
  if (Current(ls) == '.' && PeekAt(ls, 1) != '.') {
    s.push_back('.');
    ls->pos++;
    while (IsDigit(Current(ls))) s.push_back(char(Current(ls))), ls->pos++;
  }
  // The exponent needs a digit after its optional sign, so "1e" and "1e+" are errors.
  if (Current(ls) == 'e' || Current(ls) == 'E') {
    s.push_back('e');
    ls->pos++;
    if (Current(ls) == '+' || Current(ls) == '-') s.push_back(char(Current(ls))), ls->pos++;
    if (!IsDigit(Current(ls))) ZvcErrorAt(ls, line, "malformed number");
    while (IsDigit(Current(ls))) s.push_back(char(Current(ls))), ls->pos++;
  }
  CheckLength(ls, s.size(), line);
  // A number run into a letter, a digit or a single dot, such as "12abc" or "1.2.3", is rejected
  // rather than split into two tokens.
  if (IsAlnum(Current(ls)) || (Current(ls) == '.' && PeekAt(ls, 1) != '.'))
    ZvcErrorAt(ls, line, "malformed number");
  if (s == ".") ZvcErrorAt(ls, line, "malformed number");
  char* end = nullptr;
  // s holds only digits, '.', 'e' and a sign, with the exponent letter lowered; strtod must
  // consume all of it.
  double v = std::strtod(s.c_str(), &end);
  if (end == nullptr || *end != '\0') ZvcErrorAt(ls, line, "malformed number");
  return v;
}

// Long bracket text "[[ ... ]]" (nested pairs allowed, as in Lua 5.0); the
// first line break right after the opening brackets is skipped.
std::string ReadLongString(ZvcLexer* ls, bool keep) {
  // Errors name the line where the long bracket opened, not the line where input ran out.
  int line = ls->line;
  ls->pos += 2;
  if (IsNewline(Current(ls))) SkipNewline(ls);
  std::string s;
  // Each inner "[[" raises depth and each "]]" lowers it, and only the "]]" that brings it to 0
  // ends the text and is dropped; for example, "[[a[[b]]c]]" yields "a[[b]]c".
  int depth = 1;
  for (;;) {
    int c = Current(ls);
    // keep is false for "--[[ ... ]]" comments, which are scanned the same way but store nothing.
    if (c < 0) ZvcErrorAt(ls, line, keep ? "unfinished long string" : "unfinished long comment");
    if (c == '[' && PeekAt(ls, 1) == '[') {
      depth++;
      ls->pos += 2;
      if (keep) s += "[[";
    } else if (c == ']' && PeekAt(ls, 1) == ']') {
      ls->pos += 2;
      if (--depth == 0) break;
      if (keep) s += "]]";
    } else if (IsNewline(c)) {
      // Every style of line break inside the text is stored as a single "\n", and the line count
      // stays right.
      SkipNewline(ls);
      if (keep) s.push_back('\n');
    } else {
      ls->pos++;
      if (keep) s.push_back(char(c));
    }
    CheckLength(ls, s.size(), line);
  }
  return s;
}

std::string ReadString(ZvcLexer* ls, int quote) {
  int line = ls->line;
  ls->pos++;
  std::string s;
  for (;;) {
    int c = Current(ls);
    // An unescaped line break inside quotes is an error; only a backslash followed by a break is
    // allowed, and it is stored as "\n".
    if (c < 0 || IsNewline(c)) ZvcErrorAt(ls, line, "unfinished string");
    if (c == quote) {
      ls->pos++;
      break;
    }
    if (c != '\\') {
      s.push_back(char(c));
      ls->pos++;
    } else {
      ls->pos++;
      int e = Current(ls);
      switch (e) {
        case 'a': s.push_back('\a'); ls->pos++; break;
        case 'b': s.push_back('\b'); ls->pos++; break;
        case 'f': s.push_back('\f'); ls->pos++; break;
        case 'n': s.push_back('\n'); ls->pos++; break;
        case 'r': s.push_back('\r'); ls->pos++; break;
        case 't': s.push_back('\t'); ls->pos++; break;
        case 'v': s.push_back('\v'); ls->pos++; break;
        // Besides the usual quotes and backslash, "\[" and "\]" give the bracket itself.
        case '\\': case '"': case '\'': case '[': case ']':
          s.push_back(char(e));
          ls->pos++;
          break;
        case '\n': case '\r':
          s.push_back('\n');
          SkipNewline(ls);
          break;
        default: {
          // A backslash and up to three decimal digits give that byte: "\65" is 'A', and "\0651"
          // is 'A' followed by '1'.
          if (!IsDigit(e)) ZvcErrorAt(ls, ls->line, "invalid escape sequence in string");
          int v = 0;
          for (int i = 0; i < 3 && IsDigit(Current(ls)); i++) v = v * 10 + (Current(ls) - '0'), ls->pos++;
          // Three digits can exceed a byte, for example "\300".
          if (v > 255) ZvcErrorAt(ls, ls->line, "escape sequence too large");
          s.push_back(char(v));
          break;
        }
      }
    }
    CheckLength(ls, s.size(), line);
  }
  return s;
}

void ReadToken(ZvcLexer* ls, ZvcTokenInfo* t) {
  t->text.clear();
  t->number = 0;
  // Loops over blanks, line breaks and comments and returns on the first real token; t->line is
  // refreshed each round so it holds the token's starting line.
  for (;;) {
    int c = Current(ls);
    t->line = ls->line;
    switch (c) {
      case -1: t->token = TK_EOS; return;
      case '\n': case '\r': SkipNewline(ls); continue;
      case ' ': case '\t': case '\f': case '\v': ls->pos++; continue;
      case '-':
        // One '-' is minus; "--" starts a comment, a long one when "[[" follows, otherwise running
        // to the end of the line.
        if (PeekAt(ls, 1) != '-') { ls->pos++; t->token = '-'; return; }
        ls->pos += 2;
        if (Current(ls) == '[' && PeekAt(ls, 1) == '[') {
          ReadLongString(ls, false);
        } else {
          while (Current(ls) >= 0 && !IsNewline(Current(ls))) ls->pos++;
        }
        continue;
      case '[':
        if (PeekAt(ls, 1) == '[') {
          t->text = ReadLongString(ls, true);
          t->token = TK_STRING;
          return;
        }
        ls->pos++; t->token = '['; return;
      case '=':
        ls->pos++;
        if (Current(ls) == '=') { ls->pos++; t->token = TK_EQ; } else t->token = '=';
        return;
      case '<':
        ls->pos++;
        if (Current(ls) == '=') { ls->pos++; t->token = TK_LE; }
        else if (Current(ls) == '<') { ls->pos++; t->token = TK_SHL; }
        else t->token = '<';
        return;
      case '>':
        ls->pos++;
        if (Current(ls) == '=') { ls->pos++; t->token = TK_GE; }
        else if (Current(ls) == '>') { ls->pos++; t->token = TK_SHR; }
        else t->token = '>';
        return;
      case '~':
        ls->pos++;
        if (Current(ls) == '=') { ls->pos++; t->token = TK_NE; } else t->token = '~';
        return;
      case '/':
        ls->pos++;
        if (Current(ls) == '/') { ls->pos++; t->token = TK_IDIV; } else t->token = '/';
        return;
      case ':':
        ls->pos++;
        if (Current(ls) == ':') { ls->pos++; t->token = TK_DBCOLON; } else t->token = ':';
        return;
      case '"': case '\'':
        t->text = ReadString(ls, c);
        t->token = TK_STRING;
        return;
      case '.':
        // ".." and "..." are tested before the number case, so ".5" reads as a number but "..5"
        // does not.
        if (PeekAt(ls, 1) == '.') {
          ls->pos += 2;
          if (Current(ls) == '.') { ls->pos++; t->token = TK_DOTS; } else t->token = TK_CONCAT;
          return;
        }
        if (!IsDigit(PeekAt(ls, 1))) { ls->pos++; t->token = '.'; return; }
        t->number = ReadNumber(ls);
        t->token = TK_NUMBER;
        return;
      case '$':
        t->number = ReadNumber(ls);
        t->token = TK_NUMBER;
        return;
      case '#':
        ls->pos++;
        // '#' must be followed directly by a name start; the name is lower-cased and stored
        // without the '#'.
        if (!IsAlpha(Current(ls))) ZvcErrorAt(ls, ls->line, "constant name expected after '#'");
        t->text = ReadName(ls);
        t->token = TK_CONSTANT;
        return;
      default:
        if (IsDigit(c)) {
          t->number = ReadNumber(ls);
          t->token = TK_NUMBER;
          return;
        }
        if (IsAlpha(c)) {
          t->text = ReadName(ls);
          t->token = TK_NAME;
          // Every name is compared with each keyword, so a keyword can never come out as TK_NAME,
          // except "end" before '(' as handled below.
          for (int i = 0; i < kKeywordCount; i++) {
            if (t->text == kKeywords[i]) {
              t->token = TK_AND + i;
              break;
            }
          }
          // "end" right before "(" is the command End called, not the
          // keyword (which a blank keeps it).
          if (t->token == TK_END && Current(ls) == '(') t->token = TK_NAME;
          return;
        }
        // Single-character tokens use the character code itself as the token, below TK_AND's 257;
        // the c != 0 test stops a NUL byte from matching strchr's terminator.
        if (c != 0 && std::strchr("+*%^&|(){};,]", c) != nullptr) {
          ls->pos++;
          t->token = c;
          return;
        }
        // Control and non-ASCII bytes are reported by their decimal code rather than printed.
        if (c < 32 || c > 126) {
          char code[8];
          std::snprintf(code, sizeof code, "%d", c);
          ZvcErrorAt(ls, ls->line, std::string("unexpected character (code ") + code + ")");
        }
        ZvcErrorAt(ls, ls->line, std::string("unexpected character '") + char(c) + "'");
    }
  }
}

std::string PrintableName(const std::string& name) {
  if (!name.empty() && (name[0] == '@' || name[0] == '=')) return name.substr(1);
  return name;
}

}  // namespace

void ZvcLexerInit(ZvcLexer* ls, const std::string* source, const std::string& chunkName) {
  ls->source = source;
  ls->pos = 0;
  ls->line = 1;
  ls->lastLine = 1;
  ls->chunkName = chunkName;
  ls->hasAhead = false;
  // A first line starting with '#' followed by '!' is skipped (scripts run from a shell).
  if (source->size() >= 2 && (*source)[0] == '#' && (*source)[1] == '!') {
    while (Current(ls) >= 0 && !IsNewline(Current(ls))) ls->pos++;
  }
}

void ZvcNext(ZvcLexer* ls) {
  // lastLine keeps the line of the token being left; the parser compares it with a '(' to detect a
  // call written across a line break.
  ls->lastLine = ls->t.line;
  // A token already read by ZvcLookahead is taken first, so at most one token is ever buffered.
  if (ls->hasAhead) {
    ls->t = ls->ahead;
    ls->hasAhead = false;
  } else {
    ReadToken(ls, &ls->t);
  }
}

void ZvcLookahead(ZvcLexer* ls) {
  if (!ls->hasAhead) {
    ReadToken(ls, &ls->ahead);
    ls->hasAhead = true;
  }
}

std::string ZvcTokenText(int token) {
  // Keywords and multi-character symbols are looked up in their tables by offset from their first
  // enum value.
  if (token >= TK_AND && token < TK_AND + kKeywordCount) return kKeywords[token - TK_AND];
  if (token >= TK_CONCAT && token <= TK_DBCOLON) return kSymbols[token - TK_CONCAT];
  switch (token) {
    case TK_NUMBER: return "<number>";
    case TK_NAME: return "<name>";
    case TK_STRING: return "<string>";
    case TK_CONSTANT: return "<constant>";
    case TK_EOS: return "<eof>";
    // Any other token is a single character, returned as that character.
    default: return std::string(1, char(token));
  }
}

void ZvcErrorAt(const ZvcLexer* ls, int line, const std::string& message) {
  throw ZvcError{PrintableName(ls->chunkName) + ":" + std::to_string(line) + ": " + message};
}

void ZvcSyntaxError(const ZvcLexer* ls, const std::string& message) {
  std::string near;
  switch (ls->t.token) {
    case TK_NAME: case TK_STRING: near = ls->t.text; break;
    case TK_CONSTANT: near = "#" + ls->t.text; break;
    case TK_NUMBER: {
      char buf[64];
      // %.14g prints 3 as "3" and 0.5 as "0.5".
      std::snprintf(buf, sizeof buf, "%.14g", ls->t.number);
      near = buf;
      break;
    }
    default: near = ZvcTokenText(ls->t.token); break;
  }
  // Near texts longer than 40 characters are cut to 40 and marked with "...".
  if (near.size() > 40) near = near.substr(0, 40) + "...";
  ZvcErrorAt(ls, ls->t.line, message + " near '" + near + "'");
}

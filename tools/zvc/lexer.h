// The lexer of the test dialect: Lua 5.0 tokens plus the integer and bit
// operators (// % << >> & | ~), `#NAME` script constants, `::` for labels
// and the keyword `gosub`. Names and keywords are read without regard to
// case: every name is lower-cased.
#pragma once

#include <string>

enum ZvcToken {
  // Keywords, in the order of ZvcTokenText.
  TK_AND = 257, TK_BREAK, TK_DO, TK_ELSE, TK_ELSEIF, TK_END, TK_FALSE, TK_FOR,
  TK_FUNCTION, TK_GOSUB, TK_IF, TK_IN, TK_LOCAL, TK_NIL, TK_NOT, TK_OR,
  TK_REPEAT, TK_RETURN, TK_THEN, TK_TRUE, TK_UNTIL, TK_WHILE,
  // Multi-character symbols.
  TK_CONCAT, TK_DOTS, TK_EQ, TK_GE, TK_LE, TK_NE, TK_IDIV, TK_SHL, TK_SHR,
  TK_DBCOLON,
  // Tokens with a value.
  TK_NUMBER, TK_NAME, TK_STRING, TK_CONSTANT,
  TK_EOS
};

struct ZvcTokenInfo {
  int token = TK_EOS;
  double number = 0;  // TK_NUMBER
  std::string text;   // TK_NAME (lower-cased), TK_STRING, TK_CONSTANT (lower-cased, without #)
  int line = 1;       // line where the token starts
};

// Thrown by the lexer and the parser; CompileScript turns it into its error
// text. The message is already "file:line: text".
struct ZvcError {
  std::string message;
};

struct ZvcLexer {
  const std::string* source = nullptr;
  size_t pos = 0;
  int line = 1;          // line of the character at pos
  int lastLine = 1;      // line of the last token consumed
  std::string chunkName; // for messages
  ZvcTokenInfo t;        // current token
  ZvcTokenInfo ahead;    // look-ahead token (token TK_EOS + 1 when none)
  bool hasAhead = false;
};

void ZvcLexerInit(ZvcLexer* ls, const std::string* source, const std::string& chunkName);
// Moves to the next token.
void ZvcNext(ZvcLexer* ls);
// Reads the token after the current one into ls->ahead.
void ZvcLookahead(ZvcLexer* ls);

// Text of a token for messages ("end", "<name>", "'('", ...).
std::string ZvcTokenText(int token);
// "name:line: message" (a leading '@' or '=' of the chunk name is dropped).
[[noreturn]] void ZvcErrorAt(const ZvcLexer* ls, int line, const std::string& message);
// The same, naming the current token ("... near 'x'").
[[noreturn]] void ZvcSyntaxError(const ZvcLexer* ls, const std::string& message);

// Error messages: the code table, the built-in texts, placeholder filling by
// our own substitution, and the player catalog seam.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/locale/messages.h"
#include "vm/state.h"

namespace {

// Each test starts and ends with reset engine globals and no catalog reader, so the error argument
// text, the error argument number and any installed reader cannot leak from one test into the
// next.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    VmResetEngineGlobals();
    SetPlayerCatalogReader(nullptr);
  }
  void TearDown() override {
    SetPlayerCatalogReader(nullptr);
    VmResetEngineGlobals();
  }

  // strncpy leaves the buffer unterminated when the text is as long as the buffer, so the last
  // byte is set to NUL here by hand; LongTextsAreCutToTheBuffer passes exactly that many
  // characters.
  static void SetArgs(const char* text, int32_t number) {
    std::strncpy(vmEngine.ErrorArgText, text, sizeof vmEngine.ErrorArgText - 1);
    vmEngine.ErrorArgText[sizeof vmEngine.ErrorArgText - 1] = '\0';
    vmEngine.ErrorArgNumber = number;
  }

  static std::string Format(int32_t code) {
    char buffer[2048];
    // Filling with 'Z' first means a NUL left over on the stack cannot satisfy the memchr check:
    // it passes only if FormatErrorMessage wrote its own terminator within the 2048 bytes.
    std::memset(buffer, 'Z', sizeof buffer);
    FormatErrorMessage(nullptr, code, buffer, nullptr, nullptr);
    EXPECT_NE(std::memchr(buffer, '\0', sizeof buffer), nullptr);
    return buffer;
  }
};

// 999 and 1305 lie just outside the table, 0 and the int32 extremes are far outside it, and 1248
// and 1272 lie inside it but have no message row.
TEST_F(Messages, CodesOutsideTheTableAndCodesWithoutAMessageAreUnknown) {
  SetArgs("argument", 7);
  for (int32_t code : {999, 1305, 0, -1, 20, INT32_MAX, INT32_MIN, 1248, 1272})
    EXPECT_EQ(Format(code), "Unknown error code!") << code;
}

// A number placeholder takes only ErrorArgNumber, never the text, and a negative number keeps its
// sign, as in -12.
TEST_F(Messages, NumberPlaceholderTakesErrorArgNumber) {
  SetArgs("ignored", 5);
  EXPECT_EQ(Format(1173), "Could not find brush 5!");
  SetArgs("", -12);
  EXPECT_EQ(Format(1137), "Number expected in argument -12!");
  EXPECT_EQ(Format(1294), "Error setting up DirectShow environment! (#-12)");
}

TEST_F(Messages, TextPlaceholderTakesErrorArgText) {
  SetArgs("pics/a.iff", 99);
  EXPECT_EQ(Format(1025), "Cannot open pics/a.iff !");
  EXPECT_EQ(Format(1057), "Array \"pics/a.iff[]\" was not declared!");
  EXPECT_EQ(Format(1133), "Internal limit reached! Error code pics/a.iff.");
}

// The space before "!" belongs to the message itself, so an empty argument leaves two spaces in a
// row.
TEST_F(Messages, EmptyErrorArgTextLeavesNothingInPlaceOfThePlaceholder) {
  SetArgs("", 3);
  EXPECT_EQ(Format(1025), "Cannot open  !");
  EXPECT_EQ(Format(1210), " is no Zorvane applet!");
}

TEST_F(Messages, MessagesWithoutPlaceholderAreCopiedUnchanged) {
  SetArgs("text", 4);
  EXPECT_EQ(Format(1000), "Out of memory!");
  EXPECT_EQ(Format(1003), "User abort!");
  EXPECT_EQ(Format(1005), "Could not write all characters to file!\nCheck if there is enough free space!");
}

// Percent signs in the argument are data: they are never read as a format.
TEST_F(Messages, PercentSequencesInErrorArgTextComeOutVerbatim) {
  // Each of these sequences would read arguments or write memory if the text were used as a printf
  // format; the expectations require it to be copied byte for byte.
  const char* hostile = "%s%d%ld%n%x%%%";
  SetArgs(hostile, 1);
  EXPECT_EQ(Format(1064), hostile);
  EXPECT_EQ(Format(1238), hostile);
  EXPECT_EQ(Format(1025), std::string("Cannot open ") + hostile + " !");
  EXPECT_EQ(Format(1000), "Out of memory!");
}

// Codes 1064 and 1238 have no message row; their whole message is ErrorArgText, including any '%'
// and newline, and an empty argument gives an empty message.
TEST_F(Messages, ErrorArgTextCodesShowTheTextAsItIs) {
  SetArgs("Custom failure: 100% done\nsecond line", 0);
  EXPECT_EQ(Format(1064), "Custom failure: 100% done\nsecond line");
  SetArgs("", 0);
  EXPECT_EQ(Format(1238), "");
}

// 1264 has no row either, yet it is not treated as unknown: it has its own constant text.
TEST_F(Messages, Code1264HasATextOfItsOwn) {
  EXPECT_EQ(ErrorMessageId(1264), ZV_NO_MESSAGE);
  EXPECT_EQ(Format(1264), ErrorText1264);
  EXPECT_NE(Format(1264), "Unknown error code!");
}

// Every code formats into a terminated buffer, and a placeholder of the code's
// own message is always filled.
TEST_F(Messages, EveryCodeFormats) {
  // The distinct values "ARG" and 77 show in the output which kind of placeholder was filled.
  SetArgs("ARG", 77);
  for (int32_t code = ZV_FIRST_ERROR_CODE; code <= ZV_LAST_ERROR_CODE; code++) {
    std::string m = Format(code);
    EXPECT_EQ(m.find("%s"), std::string::npos) << code;
    EXPECT_EQ(m.find("%d"), std::string::npos) << code;
    EXPECT_EQ(m.find("%ld"), std::string::npos) << code;
    int32_t id = ErrorMessageId(code);
    // Argument-text codes are checked first because they have no row to look up.
    if (IsErrorArgTextCode(code)) {
      EXPECT_EQ(m, "ARG") << code;
    } else if (id != ZV_NO_MESSAGE) {
      const char* text = BuiltInMessageText(id);
      ASSERT_NE(text, nullptr) << code;
      // Only one placeholder kind is checked per text, which is enough because TableShape allows
      // at most one placeholder.
      if (std::strstr(text, "%s") != nullptr)
        EXPECT_NE(m.find("ARG"), std::string::npos) << code;
      else if (std::strstr(text, "%ld") != nullptr || std::strstr(text, "%d") != nullptr)
        EXPECT_NE(m.find("77"), std::string::npos) << code;
      else
        EXPECT_EQ(m, text) << code;
    }
  }
}

TEST_F(Messages, TableShape) {
  int withId = 0;
  for (int32_t code = ZV_FIRST_ERROR_CODE; code <= ZV_LAST_ERROR_CODE; code++) {
    int32_t id = ErrorMessageId(code);
    if (id == ZV_NO_MESSAGE) continue;
    withId++;
    EXPECT_GE(id, 0);
    EXPECT_LT(id, ZV_MESSAGE_COUNT);
    // Texts hold at most one placeholder, so one argument fills them.
    const char* text = BuiltInMessageText(id);
    ASSERT_NE(text, nullptr);
    int placeholders = 0;
    // Every '%' is counted, so a "%%" would count as two; each search resumes one past the last
    // '%' found.
    for (const char* p = std::strchr(text, '%'); p != nullptr; p = std::strchr(p + 1, '%')) placeholders++;
    EXPECT_LE(placeholders, 1) << code;
  }
  EXPECT_EQ(withId, 300);  // 305 codes less 1064, 1238, 1248, 1264, 1272
  // Ids outside 0 to ZV_MESSAGE_COUNT-1 yield null instead of reading beyond the table.
  EXPECT_EQ(BuiltInMessageText(-1), nullptr);
  EXPECT_EQ(BuiltInMessageText(ZV_MESSAGE_COUNT), nullptr);
  EXPECT_EQ(BuiltInMessageText(0), nullptr);  // a row the player never shows
}

struct TextCase {
  int32_t id;
  const char* text;
};

TEST_F(Messages, TextsAsTheyStand) {
  const TextCase cases[] = {
      {MSG_UNKNOWN_ERROR, "Unknown error code!"},
      {MSG_CURRENT_LINE, "current line"},
      {MSG_FILE, "File"},
      {MSG_IN_FUNCTION, "In function"},
      {MSG_OK, "OK"},
      {MSG_OK_CANCEL, "OK|Cancel"},
      {MSG_OPENING_SCRIPT, "Opening script %s"},
      {MSG_DONE, "done"},
      {MSG_SKIPPED, "skipped"},
      {MSG_DISPLAY_MODE_BUTTONS, "Full screen (best fit)|Windowed|Full screen (manual select)"},
      {MSG_COMMODITY_DESCRIPTION, "Done with Zorvane by Quorvex"},
      {MSG_CANNOT_OPEN_FONT, "Cannot open font %s with size %ld!"},
      {MSG_SCREEN_TOO_SMALL,
       "The active screen is not large enough to display a %ldx%ld window!\n"
       "Do you want Zorvane to open its own screen?"},
      {56, "Cannot open script' icon!"},
      {89, "Division by zero!"},
      {131, "Variable, closing bracket or \"...\" expected!"},
      {247, "Compilation is not possible with ZorvanePlayer!"},
      {267, "Clip region does not fit into the output device's dimensions!"},
      {371, "Syntax error in link file database!"},
      {54,
       "Cannot load animation! Make sure that you got at least\n"
       "version 40 of animation.datatype and realtime.library!\n"
       "Please note that MorphOS does not have a datatype\n"
       "for IFF ANIM files currently. So if you want to use\n"
       "IFF ANIM files, you need to install a datatype first,\n"
       "e.g. the IFF ANIM datatype of OS3.1!"},
  };
  // No reader is installed, so LookupCatalogText returns the built-in text of each row.
  for (const TextCase& c : cases) {
    const char* text = LookupCatalogText(c.id);
    ASSERT_NE(text, nullptr) << c.id;
    EXPECT_STREQ(text, c.text) << c.id;
  }
  // The mapping from code to row follows no fixed offset: 1000-13 is 987 but 1304-371 is 933, so
  // it is a table lookup.
  EXPECT_EQ(ErrorMessageId(1000), 13);
  EXPECT_EQ(ErrorMessageId(1091), 123);
  EXPECT_EQ(ErrorMessageId(1182), 218);
  EXPECT_EQ(ErrorMessageId(1304), 371);
}

TEST_F(Messages, SampleMessageCarriesTheWebAddressBetweenItsParts) {
  SetArgs("snd/a.wav", 0);
  std::string m = Format(1065);
  EXPECT_EQ(m.rfind("Cannot load sample snd/a.wav !\nMake sure you have a datatype for this sample format!\n\n", 0),
            0u);
  size_t from = m.find("can get the sound.datatype replacement from\n");
  size_t rest = m.find(" or from the Zorvane CD-ROM.\nYou do NOT need the replacement on MorphOS 1.x");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(rest, std::string::npos);
  // 44 is the length of the first part, newline included, so the second part must begin strictly
  // after it, with text between the two.
  EXPECT_GT(rest, from + 44);  // an address stands between the two parts
  EXPECT_TRUE(m.size() >= 8 && m.compare(m.size() - 8, 8, "samples!") == 0);
}

TEST_F(Messages, LongTextsAreCutToTheBuffer) {
  // The argument fills ErrorArgText except for its terminator, so it is longer than every buffer
  // size tried below.
  std::string longText(sizeof vmEngine.ErrorArgText - 1, 'a');
  SetArgs(longText.c_str(), 0);
  for (size_t size : {size_t(1), size_t(2), size_t(13), size_t(100)}) {
    std::unique_ptr<char[]> buffer(new char[size]);  // exact size: ASan sees any overflow
    // With size n at most n-1 characters and a terminator are written; size 1 therefore gives an
    // empty string.
    FormatErrorText(1064, buffer.get(), size);
    EXPECT_EQ(std::strlen(buffer.get()), size - 1);
    FormatErrorText(1025, buffer.get(), size);
    // The cut takes the front of the filled message: at size 13 only the 12 characters of "Cannot
    // open " remain.
    EXPECT_EQ(std::string(buffer.get()), std::string("Cannot open ").append(longText).substr(0, size - 1));
  }
  // The full message buffer holds the longest message with the longest argument.
  EXPECT_EQ(Format(1065).size(), std::strlen(BuiltInMessageText(57)) - 2 + longText.size());
}

TEST_F(Messages, UnterminatedErrorArgTextIsReadOnlyToItsEnd) {
  // No NUL anywhere in the argument: the formatter must stop at the array's end and not read past
  // it.
  std::memset(vmEngine.ErrorArgText, 'b', sizeof vmEngine.ErrorArgText);
  vmEngine.ErrorArgNumber = 0x41414141;
  EXPECT_EQ(Format(1064), std::string(sizeof vmEngine.ErrorArgText, 'b'));
  // Code 1212 puts the text in the middle, so the rest of the message must still follow it.
  EXPECT_EQ(Format(1212), "File " + std::string(sizeof vmEngine.ErrorArgText, 'b') + " does not exist!");
}

TEST_F(Messages, NullOrEmptyBufferIsLeftAlone) {
  EXPECT_EQ(FormatErrorText(1000, nullptr, 100), nullptr);
  char one = 'x';
  // A size of zero leaves no room even for a terminator, so nothing is written.
  FormatErrorText(1000, &one, 0);
  EXPECT_EQ(one, 'x');
}

// ---- Placeholders ----------------------------------------------------------------

TEST_F(Messages, FillReplacesPlaceholdersInOrder) {
  char out[256];
  // Arguments are used in order; numeric ones carry a null text.
  zvMessageArg size[] = {{nullptr, 800}, {nullptr, 600}};
  FillMessageText(out, sizeof out, LookupCatalogText(MSG_SCREEN_TOO_SMALL), size, 2);
  EXPECT_STREQ(out,
               "The active screen is not large enough to display a 800x600 window!\n"
               "Do you want Zorvane to open its own screen?");
  zvMessageArg font[] = {{"topaz.font", 0}, {nullptr, 8}};
  FillMessageText(out, sizeof out, LookupCatalogText(MSG_CANNOT_OPEN_FONT), font, 2);
  EXPECT_STREQ(out, "Cannot open font topaz.font with size 8!");
  // Placeholders without an argument, and other '%' sequences, stay.
  FillMessageText(out, sizeof out, "a %s b %ld c %% d %x e %l f %", font, 1);
  EXPECT_STREQ(out, "a topaz.font b %ld c %% d %x e %l f %");
  FillMessageText(out, sizeof out, nullptr, nullptr, 0);
  EXPECT_STREQ(out, "");
  zvMessageArg none[] = {{nullptr, 0}};
  // An argument with a null text fills a %s with nothing.
  FillMessageText(out, sizeof out, "[%s]", none, 1);
  EXPECT_STREQ(out, "[]");
  zvMessageArg extreme[] = {{nullptr, INT32_MIN}};
  // INT32_MIN must print in full, with no overflow from negating it.
  FillMessageText(out, sizeof out, "%d", extreme, 1);
  EXPECT_STREQ(out, "-2147483648");
}

struct PlaceholderCase {
  const char* a;
  const char* b;
  int same;
};

// The signature is the ordered list of %s and %d/%ld placeholders: %d and %ld count the same,
// order matters, %% is ignored, and any other '%' sequence (%n, %x, a trailing %) makes the pair
// not match, even %x against %x.
TEST_F(Messages, PlaceholderSignatures) {
  const PlaceholderCase cases[] = {
      {"plain", "anders", 1},
      {"x %s y", "%s", 1},
      {"%ld", "%d", 1},
      {"%s %ld", "%s und %ld", 1},
      {"%s %ld", "%ld %s", 0},
      {"%s", "%ld", 0},
      {"%s", "plain", 0},
      {"plain", "%s", 0},
      {"%s", "%s %s", 0},
      {"100%% %s", "%s", 1},
      {"%s", "%n%s", 0},
      {"%s", "%s%", 0},
      {"%x", "%x", 0},
  };
  for (const PlaceholderCase& c : cases) EXPECT_EQ(SamePlaceholders(c.a, c.b), c.same) << c.a << " | " << c.b;
}

// ---- The player catalog -----------------------------------------------------------

const char* TestCatalog(int32_t id, const char* builtin) {
  // The reader gets the row id and the built-in text and returns a translation for a few rows, or
  // the built-in text for all others.
  switch (id) {
    case 13: return "Kein Speicher mehr!";
    case 208: return "Pinsel %s nicht gefunden!";  // other placeholder than "%ld"
    case 36: return "Unbekannter Befehl %s %n!";   // an extra '%' sequence
    case 19: return "Kann %s nicht oeffnen!";
    case 91: return "Unbekannter Fehlercode!";
    case 5000: return "%s";                        // no built-in text
    case 5001: return "ohne Platzhalter";
    default: return builtin;
  }
}

// The message for an unknown code also goes through the reader, and rows the catalog lacks keep
// their built-in text.
TEST_F(Messages, CatalogTranslationReplacesTheBuiltInText) {
  SetPlayerCatalogReader(TestCatalog);
  SetArgs("x.iff", 5);
  EXPECT_EQ(Format(1000), "Kein Speicher mehr!");
  EXPECT_EQ(Format(1025), "Kann x.iff nicht oeffnen!");
  EXPECT_EQ(Format(1305), "Unbekannter Fehlercode!");
  EXPECT_EQ(Format(1003), "User abort!");  // the catalog lacks it
}

TEST_F(Messages, CatalogTextWithOtherPlaceholdersIsNotUsed) {
  SetPlayerCatalogReader(TestCatalog);
  SetArgs("x.iff", 5);
  // Row 208's translation has %s where the built-in text has %ld, so it is refused and the
  // built-in text is used.
  EXPECT_EQ(Format(1173), "Could not find brush 5!");
  EXPECT_EQ(Format(1022), "Unknown command x.iff !");
  // With no built-in text to compare against, a translation is taken only if it has no
  // placeholder: 5000's %s is refused and 5001's plain text is returned.
  EXPECT_EQ(LookupCatalogText(5000), nullptr);
  EXPECT_STREQ(LookupCatalogText(5001), "ohne Platzhalter");
  // Removing the reader brings back the built-in texts at once.
  SetPlayerCatalogReader(nullptr);
  EXPECT_EQ(Format(1000), "Out of memory!");
}

}  // namespace

// The player's messages: the built-in English texts addressed by message id,
// the player catalog that may replace them, the table that gives every error
// code its message, and the filling of a message's placeholder.
//
// Texts are filled by our own substitution, never by handing a text to a
// printf-style function: a message (or a catalog's translation of it) is data,
// and data may hold any '%' sequence.
#pragma once

#include <cstddef>
#include <cstdint>

struct VmThread;

enum {
  ZV_MESSAGE_COUNT = 372,     // message ids 0..371
  ZV_FIRST_ERROR_CODE = 1000,
  ZV_LAST_ERROR_CODE = 1304,
  ZV_NO_MESSAGE = -1          // an error code without a message id
};

// Message ids that the player uses by name.
enum zvMessageId : int32_t {
  MSG_UNKNOWN_ERROR = 91,          // "Unknown error code!"
  MSG_CURRENT_LINE = 92,           // "current line"
  MSG_OK = 94,                     // "OK"
  MSG_DONE = 95,                   // "done"
  MSG_OPENING_SCRIPT = 97,         // "Opening script %s"
  MSG_LOADING_ANIMATION = 98,      // "Loading animation %s"
  MSG_PREPARING_DISPLAY = 99,      // "Preparing display"
  MSG_LOADING_BGPIC = 100,         // "Loading background picture %s"
  MSG_LOADING_BRUSH = 101,         // "Loading brush %s"
  MSG_COMPILING_SCRIPT = 106,      // "Compiling script"
  MSG_LOADING_SAMPLE = 109,        // "Loading sample %s"
  MSG_SCREEN_TOO_SMALL = 112,      // "... display a %ldx%ld window! ..."
  MSG_MODEID_TOO_SMALL = 113,      // "The specified MODEID does not match ..."
  MSG_SCREEN_SIZE_NEEDED = 114,    // "This script needs at least a screen size of %ldx%ld. ..."
  MSG_CANNOT_CLOSE_SCREEN = 115,   // "Zorvane is unable to close its screen! ..."
  MSG_CANNOT_OPEN_FONT = 116,      // "Cannot open font %s with size %ld!"
  MSG_FILE = 194,                  // "File"
  MSG_SKIPPED = 195,               // "skipped"
  MSG_OK_CANCEL = 217,             // "OK|Cancel"
  MSG_LOADING_SPRITE = 262,        // "Loading sprite %s"
  MSG_LOADING_MUSIC = 278,         // "Loading music %s"
  MSG_IN_FUNCTION = 280,           // "In function"
  MSG_OPENING_FILE = 286,          // "Opening file %s"
  MSG_LOADING_APPLET = 287,        // "Loading applet %s"
  MSG_SELECT_DISPLAY_MODE = 288,   // "Please select desired display mode!"
  MSG_DISPLAY_MODE_BUTTONS = 289,  // "Full screen (best fit)|Windowed|Full screen (manual select)"
  MSG_COMMODITY_DESCRIPTION = 368  // "Done with Zorvane by Quorvex"
};

// ---- Message texts -------------------------------------------------------------

// The built-in text of a message id; null when the table has no row for it.
const char* BuiltInMessageText(int32_t id);

// The player catalog's reader: answers with the catalog's text for id, or
// with builtin (which may be null) when there is no catalog or it lacks the
// id. None is installed until the catalog reader opens a catalog.
typedef const char* (*zvCatalogReader)(int32_t id, const char* builtin);
// Installs the reader (null: built-in texts only).
void SetPlayerCatalogReader(zvCatalogReader reader);

// The text of a message id: the catalog's translation when a catalog is open
// and the translation holds the same placeholders in the same order as the
// built-in text (without a built-in text: none at all), else the built-in
// text; null when neither has the id.
const char* LookupCatalogText(int32_t id);

// ---- Placeholders ----------------------------------------------------------------
// A placeholder is "%s" (a text) or "%d" / "%ld" (a number). "%%" is two
// literal characters, and every other '%' is a literal character too.

enum zvPlaceholderKind { ZV_PLACEHOLDER_NONE = 0, ZV_PLACEHOLDER_TEXT, ZV_PLACEHOLDER_NUMBER };

// 1 when both texts hold the same placeholders in the same order, and
// neither holds a '%' sequence that is not a placeholder or "%%".
int SamePlaceholders(const char* a, const char* b);

// One argument for FillMessageText: a "%s" takes text (null reads as ""), a
// "%d" or "%ld" takes number.
struct zvMessageArg {
  const char* text;
  int32_t number;
};

// Copies format into out (size bytes, always terminated, cut when too long),
// replacing its placeholders in order by the arguments; placeholders beyond
// count stay as they are. Every other byte is copied unchanged. Returns out.
char* FillMessageText(char* out, size_t size, const char* format, const zvMessageArg* args, int count);

// ---- Error messages -------------------------------------------------------------

// The message id of an error code; ZV_NO_MESSAGE for codes outside
// 1000..1304 and for codes without one (1064, 1238, 1248, 1264, 1272).
int32_t ErrorMessageId(int32_t code);
// Codes whose message is ErrorArgText itself, shown as it is (1064, 1238).
int IsErrorArgTextCode(int32_t code);
// The text of code 1264, which has no message id.
extern const char* const ErrorText1264;

enum { ZV_ERROR_MESSAGE_SIZE = 2048 };  // the final report's message buffer

// The message of an error code into buffer (size bytes, cut when too long):
// codes outside 1000..1304 and codes without a message "Unknown error code!";
// 1064 and 1238 ErrorArgText as it is; otherwise the code's text with its
// placeholder filled from ErrorArgText or ErrorArgNumber. Returns buffer.
char* FormatErrorText(int32_t code, char* buffer, size_t size);

// For a message of the player's own, with its placeholder filled from text:
// code 1064 with that text. Returns 1064.
int32_t ErrorWithText(const char* format, const char* text);
// The player's own messages, shown through ErrorWithText.
extern const char* const TextFileIsDirectory;   // "File %s is a directory!"
extern const char* const TextFileNotRegular;    // "File %s is not a regular file!"

// The final report's form: the message into buffer, which holds
// ZV_ERROR_MESSAGE_SIZE bytes; when asked, the file and line of the failing
// statement (FindErrorLocation). *file points to a record that stays valid
// until the next call. Returns buffer.
char* FormatErrorMessage(VmThread* L, int32_t code, char* buffer, const char** file, int32_t* line);

// The error table: the message id of every error code from 1000 to 1304,
// in code order. NONE marks the codes without a message id: 1064 and 1238,
// whose message is ErrorArgText itself, 1264, which has a text of its own
// (below), and 1248 and 1272, which have no message at all.
#include "base/error_codes.h"
#include "platform/locale/messages.h"

// NONE equals ZV_NO_MESSAGE, which ErrorMessageFormat treats like a code outside the table: with
// no catalogue text it falls back to the unknown-error message.
enum { NONE = ZV_NO_MESSAGE };

// Indexed by code - ZV_FIRST_ERROR_CODE: 30 rows of ten plus five make 305 entries for codes 1000
// to 1304. Entries beyond the initialisers would read as 0, not NONE, so rows must cover the whole
// range.
static const int32_t ErrorMessageIds[ZV_LAST_ERROR_CODE - ZV_FIRST_ERROR_CODE + 1] = {
    /* 1000 */ 13, 37, 49, 51, 12, 53, 23, 24, 50, 52,
    /* 1010 */ 14, 25, 26, 27, 15, 28, 29, 30, 16, 20,
    /* 1020 */ 21, 31, 36, 17, 18, 19, 22, 32, 33, 34,
    /* 1030 */ 35, 56, 38, 61, 63, 39, 40, 41, 42, 43,
    /* 1040 */ 44, 45, 59, 46, 62, 3, 6, 47, 1, 2,
    /* 1050 */ 9, 55, 4, 5, 48, 66, 67, 58, 60, 7,
    /* 1060 */ 8, 10, 11, 54, NONE, 57, 64, 65, 68, 69,
    /* 1070 */ 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    /* 1080 */ 80, 81, 82, 83, 84, 85, 86, 87, 88, 89,
    /* 1090 */ 90, 123, 124, 125, 126, 127, 128, 129, 130, 131,
    /* 1100 */ 132, 133, 134, 135, 136, 137, 138, 139, 140, 141,
    /* 1110 */ 142, 143, 144, 145, 146, 147, 148, 149, 150, 151,
    /* 1120 */ 152, 153, 154, 155, 156, 157, 158, 159, 160, 161,
    /* 1130 */ 162, 163, 164, 165, 166, 167, 168, 169, 170, 171,
    /* 1140 */ 172, 173, 174, 175, 176, 177, 178, 179, 180, 181,
    /* 1150 */ 182, 183, 184, 185, 186, 187, 188, 189, 190, 191,
    /* 1160 */ 192, 196, 197, 198, 199, 200, 201, 202, 203, 204,
    /* 1170 */ 205, 206, 207, 208, 209, 210, 211, 212, 213, 214,
    /* 1180 */ 215, 216, 218, 219, 220, 221, 222, 223, 224, 225,
    /* 1190 */ 226, 227, 228, 229, 230, 231, 232, 233, 234, 235,
    /* 1200 */ 236, 237, 238, 239, 240, 241, 242, 243, 244, 245,
    /* 1210 */ 246, 247, 254, 255, 256, 257, 258, 259, 260, 261,
    /* 1220 */ 263, 264, 265, 266, 267, 268, 269, 270, 271, 272,
    /* 1230 */ 273, 274, 275, 276, 277, 279, 281, 282, NONE, 283,
    /* 1240 */ 284, 285, 290, 291, 292, 293, 294, 295, NONE, 310,
    /* 1250 */ 311, 312, 313, 314, 315, 316, 317, 318, 319, 320,
    /* 1260 */ 321, 322, 323, 324, NONE, 325, 326, 327, 328, 330,
    /* 1270 */ 331, 332, NONE, 334, 335, 337, 340, 341, 342, 343,
    /* 1280 */ 344, 345, 346, 347, 348, 349, 350, 351, 354, 355,
    /* 1290 */ 356, 357, 358, 359, 360, 361, 362, 363, 364, 365,
    /* 1300 */ 366, 367, 369, 370, 371,
};

// ErrorMessageFormat returns this text for ZV_ERR_INTERNAL before it consults the table, so no
// catalogue lookup is made for that code.
const char* const ErrorText1264 = "Internal error! (code 1264)";
// Each of these texts holds one %s slot for the file name.
const char* const TextFileIsDirectory = "File %s is a directory!";
const char* const TextFileNotRegular = "File %s is not a regular file!";

int32_t ErrorMessageId(int32_t code) {
  // Codes outside the range, including 0 and negatives, give ZV_NO_MESSAGE, the same as a NONE
  // entry. For example, 1005 reads ErrorMessageIds[5], which is 53, and 1305 gives ZV_NO_MESSAGE.
  if (code < ZV_FIRST_ERROR_CODE || code > ZV_LAST_ERROR_CODE) return ZV_NO_MESSAGE;
  return ErrorMessageIds[code - ZV_FIRST_ERROR_CODE];
}

// For these two codes the whole message already lies in ErrorArgText, and ErrorMessageFormat
// checks them before the table.
int IsErrorArgTextCode(int32_t code) { return code == ZV_ERR_WITH_TEXT || code == ZV_ERR_USER_TEXT; }

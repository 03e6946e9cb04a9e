// The current date and time as text, as the system's date formatter gives
// it for a date stamp (date_stamps.h): the DOS date "dd-mmm-yy", the USA
// date "mm-dd-yy", the time "hh:mm:ss" and the weekday's name. Dates are
// local time; month and weekday names are English.
#pragma once

#include "platform/files/date_stamps.h"

// Room for every date, time or weekday text, terminator included.
enum { ZV_DATE_TEXT_SIZE = 16 };

enum zvDateFormat { ZV_FORMAT_DOS = 0, ZV_FORMAT_USA = 2 };

// The stamp's date in the format (two-digit year), its time and its weekday
// name ("Sunday".."Saturday") into the buffers that are not null, each
// ZV_DATE_TEXT_SIZE bytes. Minutes or ticks that run over carry into the
// next minute and day.
void DateStampToText(const zvDateStamp* stamp, int format, char* date, char* time, char* weekday);

// The current local date and time as a stamp.
void GetCurrentDateStamp(zvDateStamp* stamp);

enum zvDateKind {
  ZV_DATE_DOS = 0,       // buffer1: the date "dd-mmm-yy"
  ZV_DATE_USA_TIME = 1,  // buffer1: the date "mm-dd-yy", buffer2: the time
  ZV_DATE_TIME = 2,      // buffer1: the time "hh:mm:ss"
  ZV_DATE_WEEKDAY = 3    // buffer1: the weekday's name
};
// The current date and time as text for the kind, into buffers of
// ZV_DATE_TEXT_SIZE bytes (buffer2 is used by kind 1 only and may be null
// otherwise). An unknown kind leaves buffer1 empty.
void FormatCurrentDate(int kind, char* buffer1, char* buffer2);
// The same for a given stamp.
void FormatDateOfStamp(const zvDateStamp* stamp, int kind, char* buffer1, char* buffer2);

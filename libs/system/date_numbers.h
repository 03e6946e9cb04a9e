// The numbers of GetDateNum, read from the date texts of the system's date
// formatter: the USA date "mm-dd-yy" and the time "hh:mm:ss".
#pragma once

#include <cstdint>

// #DATEYEAR: 2000 + yy; #DATEMONTH: mm; #DATEDAY: dd; #DATETIME:
// hh * 10000 + mm * 100 + ss. Any other which, or a text not of that form, gives 0.
int32_t DateNumberFromTexts(int32_t which, const char* usaDate, const char* time);

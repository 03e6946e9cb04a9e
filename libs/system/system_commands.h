// The system library's commands, spread over the files beside
// system_library.cpp by concern; its command table lists them.
#pragma once

#include "vm/object.h"

struct VmThread;

// system_timers.cpp: waiting and the stopwatch timers.
VmCommandResult SystemWait(VmThread* L);
VmCommandResult SystemWaitTimer(VmThread* L);
VmCommandResult SystemGetTimer(VmThread* L);
VmCommandResult SystemPauseTimer(VmThread* L);
VmCommandResult SystemResumeTimer(VmThread* L);
VmCommandResult SystemStartTimer(VmThread* L);
VmCommandResult SystemStopTimer(VmThread* L);
// Frees every timer (shutdown).
void FreeSystemTimers();

// system_info.cpp: catalogs, date and time, memory, the player and its command line.
VmCommandResult SystemOpenCatalog(VmThread* L);
VmCommandResult SystemCloseCatalog(VmThread* L);
VmCommandResult SystemGetCatalogString(VmThread* L);
VmCommandResult SystemGetDate(VmThread* L);
VmCommandResult SystemGetTime(VmThread* L);
VmCommandResult SystemGetWeekday(VmThread* L);
VmCommandResult SystemGetDateNum(VmThread* L);
VmCommandResult SystemGetMemoryInfo(VmThread* L);
VmCommandResult SystemGetVersion(VmThread* L);
VmCommandResult SystemGetCommandLine(VmThread* L);
VmCommandResult SystemGetProgramInfo(VmThread* L);

// system_tables.cpp: the lists numbered from 0.
VmCommandResult SystemSort(VmThread* L);
VmCommandResult SystemInsertItem(VmThread* L);
VmCommandResult SystemRemoveItem(VmThread* L);
VmCommandResult SystemListItems(VmThread* L);
VmCommandResult SystemUnpack(VmThread* L);

// system_debug.cpp: debug output and the call tracer.
VmCommandResult SystemDebugPrint(VmThread* L);
VmCommandResult SystemDebugOutput(VmThread* L);

// system_values.cpp: types, metatables, raw access, iteration, the collector.
VmCommandResult SystemGetType(VmThread* L);
VmCommandResult SystemIIf(VmThread* L);
VmCommandResult SystemSetMetaTable(VmThread* L);
VmCommandResult SystemGetMetaTable(VmThread* L);
VmCommandResult SystemRawEqual(VmThread* L);
VmCommandResult SystemRawGet(VmThread* L);
VmCommandResult SystemRawSet(VmThread* L);
VmCommandResult SystemGCInfo(VmThread* L);
VmCommandResult SystemCollectGarbage(VmThread* L);
VmCommandResult SystemIPairs(VmThread* L);
VmCommandResult SystemPairs(VmThread* L);
VmCommandResult SystemNextItem(VmThread* L);

// system_requests.cpp: the requesters.
VmCommandResult SystemSystemRequest(VmThread* L);
VmCommandResult SystemStringRequest(VmThread* L);
VmCommandResult SystemFileRequest(VmThread* L);
VmCommandResult SystemPathRequest(VmThread* L);

// The dos library's commands: one function per command, named after the
// command with the prefix Dos (the command OpenFile is DosOpenFile). The
// library's command table in dos_library.cpp lists them in the documented
// order. Each group's files declare their own commands here; edits to this
// header only ever add lines.
#pragma once

#include "vm/api.h"

// ---- Open files (dos_files*.cpp) -------------------------------------------------

VmCommandResult DosOpenFile(VmThread* L);
VmCommandResult DosCloseFile(VmThread* L);
VmCommandResult DosEof(VmThread* L);
VmCommandResult DosFilePos(VmThread* L);
VmCommandResult DosFileLength(VmThread* L);
VmCommandResult DosSeek(VmThread* L);
VmCommandResult DosFlushFile(VmThread* L);
VmCommandResult DosSetIOMode(VmThread* L);
VmCommandResult DosReadChr(VmThread* L);
VmCommandResult DosReadShort(VmThread* L);
VmCommandResult DosReadInt(VmThread* L);
VmCommandResult DosReadFloat(VmThread* L);
VmCommandResult DosReadLine(VmThread* L);
VmCommandResult DosReadString(VmThread* L);
VmCommandResult DosWriteChr(VmThread* L);
VmCommandResult DosWriteShort(VmThread* L);
VmCommandResult DosWriteInt(VmThread* L);
VmCommandResult DosWriteFloat(VmThread* L);
VmCommandResult DosWriteLine(VmThread* L);
VmCommandResult DosWriteString(VmThread* L);
VmCommandResult DosCRC32(VmThread* L);
VmCommandResult DosGetTempFileName(VmThread* L);

// ---- Paths, directories and attributes (dos_paths*.cpp) ----------------------------

VmCommandResult DosExists(VmThread* L);
VmCommandResult DosFileSize(VmThread* L);
VmCommandResult DosIsDirectory(VmThread* L);
VmCommandResult DosPathPart(VmThread* L);
VmCommandResult DosFilePart(VmThread* L);
VmCommandResult DosFullPath(VmThread* L);
VmCommandResult DosGetVolumeName(VmThread* L);
VmCommandResult DosGetVolumeInfo(VmThread* L);
VmCommandResult DosChangeDirectory(VmThread* L);
VmCommandResult DosMakeDirectory(VmThread* L);
VmCommandResult DosReadDirectory(VmThread* L);
VmCommandResult DosRename(VmThread* L);
VmCommandResult DosMatchPattern(VmThread* L);
VmCommandResult DosGetFileAttributes(VmThread* L);
VmCommandResult DosSetFileAttributes(VmThread* L);
VmCommandResult DosRun(VmThread* L);
VmCommandResult DosExecute(VmThread* L);

// ---- Copying and deleting (dos_copy*.cpp) ------------------------------------------

VmCommandResult DosCopyFile(VmThread* L);
VmCommandResult DosDeleteFile(VmThread* L);

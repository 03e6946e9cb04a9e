// The dos library: files, paths, directories, copying and deleting.
//
// Layout of the library: this file holds the open function, the command
// table and the clean-up; the commands live in dos_files*.cpp (open files),
// dos_paths*.cpp (paths, directories, attributes, program start) and
// dos_copy*.cpp (copying and deleting), each group declaring its commands in
// dos_commands.h. Whoever adds a command adds its row below, at its place in
// the documented order; a group's rows join the table when its functions do.
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_constants.h"
#include "libs/dos/dos_files.h"
#include "libs/libraries.h"
#include "player/runtime.h"

// The 41 commands in registration order.
static const zvCommandEntry DosCommands[] = {
    {"OpenFile", DosOpenFile},
    {"Eof", DosEof},
    {"ReadChr", DosReadChr},
    {"ReadLine", DosReadLine},
    {"ReadString", DosReadString},
    {"Seek", DosSeek},
    {"WriteChr", DosWriteChr},
    {"WriteLine", DosWriteLine},
    {"WriteString", DosWriteString},
    {"Exists", DosExists},
    {"FileSize", DosFileSize},
    {"PathPart", DosPathPart},
    {"FilePart", DosFilePart},
    {"MakeDirectory", DosMakeDirectory},
    {"GetVolumeInfo", DosGetVolumeInfo},
    {"DeleteFile", DosDeleteFile},
    {"Execute", DosExecute},
    {"Run", DosRun},
    {"ChangeDirectory", DosChangeDirectory},
    {"GetVolumeName", DosGetVolumeName},
    {"CloseFile", DosCloseFile},
    {"ReadDirectory", DosReadDirectory},
    {"FullPath", DosFullPath},
    {"CopyFile", DosCopyFile},
    {"Rename", DosRename},
    {"IsDirectory", DosIsDirectory},
    {"CRC32", DosCRC32},
    {"WriteShort", DosWriteShort},
    {"WriteInt", DosWriteInt},
    {"WriteFloat", DosWriteFloat},
    {"ReadShort", DosReadShort},
    {"ReadInt", DosReadInt},
    {"ReadFloat", DosReadFloat},
    {"FilePos", DosFilePos},
    {"MatchPattern", DosMatchPattern},
    {"FlushFile", DosFlushFile},
    {"SetIOMode", DosSetIOMode},
    {"GetFileAttributes", DosGetFileAttributes},
    {"SetFileAttributes", DosSetFileAttributes},
    {"GetTempFileName", DosGetTempFileName},
    {"FileLength", DosFileLength},
    {nullptr, nullptr},
};

int OpenDosLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, DosCommands, 0);
  RegisterCommandTable(DosCommands, "dos");
  RegisterConstants(L, DosConstants);
  return StartDosLibrary(L);
}

int StartDosLibrary(VmThread*) {
  FileIOMode = IO_BUFFERED;
  return 0;
}

void CloseDosLibrary(VmThread* L) {
  (void)L;
  CloseAllFileHandles();
  DeleteTempFiles();
}

// CRC32 (file name): the standard reflected CRC-32 (polynomial 0xEDB88320,
// as IEEE 802.3 and zlib compute it) of a whole file.
#include <array>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_files.h"
#include "player/runtime.h"

enum { CRC_BLOCK_SIZE = 65536 };

static constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

static constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

// The name is taken as it is: a linked file is found by its sub-file name
// only. A read that fails ends the command with 1009.
VmCommandResult DosCRC32(VmThread* L) {
  CheckArgCount(L, 1, 1);
  size_t length = 0;
  const char* name = CheckStringArg(L, 1, &length);
  if (length == 0) return ZV_ERR_WRONG_USAGE;
  zvOwnedMemory<uint8_t> held = AllocOwned<uint8_t>(CRC_BLOCK_SIZE);
  uint8_t* block = held.get();
  if (block == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  SetErrorArgText(name);
  zvOwnedChunkFile file(std::strlen(name) == length ? OpenChunkFile(name, ZV_FILE_READ_ANY) : nullptr);
  if (file == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  uint32_t crc = 0xFFFFFFFFu;
  int32_t got;
  while ((got = ReadChunkFile(file.get(), block, CRC_BLOCK_SIZE)) > 0) {
    for (int32_t i = 0; i < got; i++) crc = (crc >> 8) ^ CrcTable[(crc ^ block[i]) & 0xFFu];
  }
  if (got < 0) return ZV_ERR_SHORT_READ;
  VmPushNumber(L, double(crc ^ 0xFFFFFFFFu));
  return 1;
}

// The one-pass parser of the test compiler: reads the dialect and drives the
// code generator; records the main chunk's labels and every place that can
// jump to one (gosub statements and calls of the waiting commands), so that
// the compiler can check and settle the registers subroutines may use.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/chunk_builder.h"
#include "tools/zvc/zvc.h"

// A label of the main chunk.
struct ZvcLabelRecord {
  std::string name;        // lower-case
  int pc = 0;              // instruction index
  int line = 0;
  int region = 0;          // code from a label to the next label or top-level return
  std::vector<int> actives;  // per register below the label's locals: local id, -1 for padding
  int nlocals = 0;         // local records declared before the label
};

// A place in the main chunk from which control may jump to a label.
struct ZvcJumpSite {
  std::string label;       // gosub target; empty for a call of a waiting command (any label)
  int pc = 0;              // the gosub OpJump or the OpCall
  int line = 0;
  int region = 0;
  std::vector<int> actives;  // local id per active local register
  int live = 0;            // registers in use at the jump (set for gosubs; calls take it from the OpCall)
};

struct ZvcGosubInfo {
  std::vector<ZvcLabelRecord> labels;
  std::vector<ZvcJumpSite> sites;
};

// Parses and compiles source into main. floors gives, per label, the lowest
// register the code after the label may use for itself. Throws ZvcError.
void ZvcParseChunk(const std::string& source, const std::string& chunkName,
                   const ZvcConstantTable& constants, const std::map<std::string, int>& floors,
                   ChunkFunction* main, ZvcGosubInfo* gosub);

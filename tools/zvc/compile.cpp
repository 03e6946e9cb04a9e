// CompileScript: parses the script, then resolves the gosub jumps and settles
// the registers of the labels' code, compiling again until they are stable.
#include <exception>

#include "tools/zvc/lexer.h"
#include "tools/zvc/parser.h"
#include "tools/zvc/zvc.h"

namespace {

// Caps the number of recompile rounds.
constexpr int kMaxRounds = 1000;

std::string Where(const std::string& chunkName, int line) {
  std::string name = chunkName;
  if (!name.empty() && (name[0] == '@' || name[0] == '=')) name.erase(0, 1);
  return name + ":" + std::to_string(line) + ": ";
}

std::string LocalName(const ChunkFunction& main, int id) {
  const ChunkLocal& l = main.locals[size_t(id)];
  return l.name ? *l.name : "?";
}

// Registers a waiting command's call keeps in use across a jump: everything
// below the function's register and the results it delivers there.
int CallLive(const ChunkFunction& main, int pc) {
  VmInstruction i = main.code[size_t(pc)];
  int c = GetArgC(i);
  // C == 0 (open results) counts as one register. A = 3 with C = 2 gives 4, covering registers
  // 0..3.
  return GetArgA(i) + (c == 0 ? 1 : c - 1);
}

// Checks one possible jump from site to label; raises the label's floor
// when its code must start higher. Returns whether a floor changed.
bool CheckJump(const std::string& chunkName, const ChunkFunction& main, const ZvcLabelRecord& label,
               const ZvcJumpSite& site, int live, std::map<std::string, int>* floors) {
  std::string what = site.label.empty() ? "the call of a waiting command (which may jump to label '" +
                                              label.name + "')"
                                        : "gosub '" + label.name + "'";
  int t = int(label.actives.size());
  // Each register below live that the label's code uses for a local must hold that same local at
  // the site. Negative entries mark registers with no local.
  for (int r = 0; r < t && r < live; r++) {
    int id = label.actives[size_t(r)];
    if (id < 0) continue;
    if (r < int(site.actives.size()) && site.actives[size_t(r)] == id) continue;
    throw ZvcError{Where(chunkName, site.line) + what + ": the code of label '" + label.name + "' (line " +
                   std::to_string(label.line) + ") uses local '" + LocalName(main, id) +
                   "', whose register holds another value here; declare '" + LocalName(main, id) +
                   "' before this line or use a global"};
  }
  // Label code that starts at or above live cannot overwrite what the site keeps, so nothing
  // changes.
  if (live <= t) return false;
  // In the same region the site runs inside the label's own code, so this is an error rather than
  // a floor change.
  if (site.region == label.region) {
    throw ZvcError{Where(chunkName, site.line) + what + " runs inside the code of label '" + label.name +
                   "' (line " + std::to_string(label.line) +
                   ") while local or loop variables of that code are active, so the subroutine would "
                   "overwrite them; end the label's code with 'return gosub' before this line"};
  }
  if (live >= VM_MAX_REGISTERS) {
    throw ZvcError{Where(chunkName, site.line) + what + ": too many registers in use"};
  }
  int& floor = (*floors)[label.name];
  // Floors only ever rise, so each round can only move them upward.
  if (floor >= live) return false;
  floor = live;
  return true;
}

// Resolves every gosub and checks every jump site. Returns whether a floor changed.
bool SettleJumps(const std::string& chunkName, ChunkFunction* main, const ZvcGosubInfo& info,
                 std::map<std::string, int>* floors) {
  bool changed = false;
  for (const ZvcJumpSite& site : info.sites) {
    // A waiting command's call may jump to any label outside its own region, so each such label is
    // checked against the registers the call keeps.
    if (site.label.empty()) {
      int live = CallLive(*main, site.pc);
      for (const ZvcLabelRecord& label : info.labels) {
        if (label.region != site.region) changed |= CheckJump(chunkName, *main, label, site, live, floors);
      }
      continue;
    }
    const ZvcLabelRecord* label = nullptr;
    for (const ZvcLabelRecord& l : info.labels) {
      // If several labels share a name, the last matching one is used.
      if (l.name == site.label) label = &l;
    }
    if (label == nullptr) throw ZvcError{Where(chunkName, site.line) + "unknown label '" + site.label + "'"};
    // The site's instruction is replaced by a gosub jump whose offset counts from the next
    // instruction.
    main->code[size_t(site.pc)] = CreateJump(label->pc - (site.pc + 1), VM_GOSUB_FLAG);
    changed |= CheckJump(chunkName, *main, *label, site, site.live, floors);
  }
  return changed;
}

}  // namespace

int CompileScript(const std::string& source, const std::string& name, const ZvcOptions& options,
                  ZvcOutput* out, std::string* error) {
  std::map<std::string, int> floors;
  try {
    // Each round parses from scratch with the current floors. If any floor rose, that round's
    // output is discarded and the next round begins.
    for (int round = 0; round < kMaxRounds; round++) {
      auto builder = std::make_unique<ChunkBuilder>();
      ZvcGosubInfo info;
      ZvcParseChunk(source, name, options.constants, floors, &builder->main, &info);
      if (SettleJumps(name, &builder->main, info, &floors)) continue;
      out->chunk = builder->Bytes(options.byteOrder);
      out->labels.clear();
      for (const ZvcLabelRecord& l : info.labels) out->labels.push_back(ZvcLabel{l.name, l.pc});
      out->code = std::move(builder);
      return 0;
    }
    *error = Where(name, 0) + "the registers of the labels' code do not settle";
  } catch (const ZvcError& e) {
    *error = e.message;
  } catch (const std::exception& e) {
    *error = Where(name, 0) + e.what();
  }
  // Returns 0 with out filled on success, and 1 with error set otherwise.
  return 1;
}

std::string FormatLabelTable(const std::vector<ZvcLabel>& labels) {
  std::string text;
  for (const ZvcLabel& l : labels) text += l.name + " " + std::to_string(l.index) + "\n";
  return text;
}

// ChunkBuilder: constants, code, labels, closures and the chunk encoding.
#include "tools/chunk_builder.h"

#include <cstring>
#include <stdexcept>

// ---- Byte helpers -------------------------------------------------------------

void PutChunkUInt32(std::vector<uint8_t>& out, uint32_t v, ChunkByteOrder order) {
  // Emits the four bytes most significant first for Big and least significant first for Little.
  // For example, 0x01020304 gives 01 02 03 04 or 04 03 02 01.
  for (int i = 0; i < 4; i++) {
    int shift = order == ChunkByteOrder::Big ? 24 - 8 * i : 8 * i;
    out.push_back(uint8_t(v >> shift));
  }
}

void PutChunkInt32(std::vector<uint8_t>& out, int32_t v, ChunkByteOrder order) {
  // Written as its two's-complement bit pattern, so -1 becomes four 0xFF bytes.
  PutChunkUInt32(out, uint32_t(v), order);
}

void PutChunkDouble(std::vector<uint8_t>& out, double v, ChunkByteOrder order) {
  // memcpy moves the double's bit pattern into an integer without breaking aliasing rules. Its
  // eight bytes then follow the same order rule as the 32-bit helper.
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; i++) {
    int shift = order == ChunkByteOrder::Big ? 56 - 8 * i : 8 * i;
    out.push_back(uint8_t(bits >> shift));
  }
}

void PutChunkString(std::vector<uint8_t>& out, const std::optional<std::string>& s, ChunkByteOrder order) {
  // An absent string is a length of 0 with no bytes. An empty string differs: "" writes a length
  // of 1 and a single NUL.
  if (!s) {
    PutChunkUInt32(out, 0, order);
    return;
  }
  // The length includes the NUL: "ab" writes 3, then 'a', 'b', 0.
  PutChunkUInt32(out, uint32_t(s->size() + 1), order);
  out.insert(out.end(), s->begin(), s->end());
  out.push_back(0);
}

void PutChunkHeader(std::vector<uint8_t>& out, const ChunkHeader& header, ChunkByteOrder order) {
  out.insert(out.end(), header.signature.begin(), header.signature.end());
  // An explicit byteOrderByte is written even when it disagrees with order, so the header can
  // claim a byte order that the rest of the chunk does not use.
  out.push_back(header.byteOrderByte ? *header.byteOrderByte : order == ChunkByteOrder::Big ? 0 : 1);
  out.insert(out.end(), header.sizes.begin(), header.sizes.end());
  // Written in the same byte order as the rest of the chunk.
  PutChunkDouble(out, header.testNumber, order);
}

// ---- Constants ----------------------------------------------------------------

int ChunkFunction::NumberConstant(double n) {
  for (size_t i = 0; i < constants.size(); i++) {
    const ChunkConstant& k = constants[i];
    // memcmp compares bit patterns. A NaN matches a stored NaN with the same bits, which == never
    // would, while 0 and -0 stay separate constants.
    if (k.type == VM_CHUNK_CONST_NUMBER && std::memcmp(&k.number, &n, sizeof n) == 0) return int(i);
  }
  ChunkConstant k;
  k.type = VM_CHUNK_CONST_NUMBER;
  k.number = n;
  constants.push_back(k);
  return int(constants.size() - 1);
}

int ChunkFunction::StringConstant(std::string_view s) {
  for (size_t i = 0; i < constants.size(); i++) {
    const ChunkConstant& k = constants[i];
    // String constants with absent text never match, so a present string is added when no equal
    // one exists.
    if (k.type == VM_CHUNK_CONST_STRING && k.text && *k.text == s) return int(i);
  }
  ChunkConstant k;
  k.type = VM_CHUNK_CONST_STRING;
  k.text = std::string(s);
  constants.push_back(k);
  return int(constants.size() - 1);
}

int ChunkFunction::NilConstant() {
  for (size_t i = 0; i < constants.size(); i++)
    if (constants[i].type == VM_CHUNK_CONST_NIL) return int(i);
  // The first nil found is reused; a default ChunkConstant is nil.
  constants.push_back(ChunkConstant{});
  return int(constants.size() - 1);
}

int ChunkFunction::RawConstant(uint8_t type, std::vector<uint8_t> payload) {
  // Not searched for a match here. A raw constant typed nil, or typed number with its number left
  // at 0, can still be returned later by NilConstant or NumberConstant(0).
  ChunkConstant k;
  k.type = type;
  k.raw = std::move(payload);
  constants.push_back(k);
  return int(constants.size() - 1);
}

static int RkOperand(int index) {
  // The constant is already in the table when this throws; only the operand is refused.
  if (ConstantOperand(index) > VM_MAXARG_C) throw std::out_of_range("constant index too large for an RK operand");
  return ConstantOperand(index);
}

int ChunkFunction::RkNumber(double n) { return RkOperand(NumberConstant(n)); }
int ChunkFunction::RkString(std::string_view s) { return RkOperand(StringConstant(s)); }
int ChunkFunction::RkNil() { return RkOperand(NilConstant()); }

// ---- Code ---------------------------------------------------------------------

int ChunkFunction::Emit(VmInstruction i) {
  // Pairs each instruction with the current line, keeping lineInfo as long as code. Instructions
  // pushed into code directly get no entry.
  code.push_back(i);
  lineInfo.push_back(currentLine_);
  return int(code.size() - 1);
}

int ChunkFunction::EmitABC(int op, int a, int b, int c) { return Emit(CreateABC(op, a, b, c)); }
int ChunkFunction::EmitABx(int op, int a, int bx) { return Emit(CreateABx(op, a, bx)); }
int ChunkFunction::EmitAsBx(int op, int a, int sbx) { return Emit(CreateAsBx(op, a, sbx)); }
int ChunkFunction::EmitJump(int offset, int gosubFlag) { return Emit(CreateJump(offset, gosubFlag)); }
int ChunkFunction::EmitReturn(int a, int b) { return EmitABC(OpReturn, a, b, 0); }
// A and B are 0 and C is 1, which marks the return from a gosub.
int ChunkFunction::EmitGosubReturn() { return EmitABC(OpReturn, 0, 0, 1); }

// ---- Labels -------------------------------------------------------------------

ChunkLabel ChunkFunction::NewLabel() {
  // -1 marks the label as unbound until Bind records a position.
  labels_.push_back(-1);
  return ChunkLabel{int(labels_.size() - 1)};
}

int ChunkFunction::LabelPosition(ChunkLabel label) const {
  // Ids come from NewLabel; a default ChunkLabel (id -1) is refused here.
  if (label.id < 0 || label.id >= int(labels_.size())) throw std::invalid_argument("unknown label");
  return labels_[label.id];
}

// Writes the offset from the instruction after `position` to `target` into
// the jump or A sBx instruction at `position`.
void ChunkFunction::Patch(int position, int target) {
  VmInstruction& i = code[position];
  // Offsets count from the next instruction: a jump at 5 to 3 gets -3, and one at 5 to 6 gets 0.
  int offset = target - (position + 1);
  // OpJump has its own biased offset field and range. Every other patched instruction uses the A
  // sBx field and its range.
  if (GetOpcode(i) == OpJump) {
    if (offset < -VM_JUMP_BIAS || offset > VM_MAXARG_JUMP - VM_JUMP_BIAS) throw std::out_of_range("jump too long");
    i = SetJumpOffset(i, offset);
  } else {
    if (offset < -VM_MAXARG_SBX || offset > VM_MAXARG_BX - VM_MAXARG_SBX) throw std::out_of_range("jump too long");
    i = SetArgSBx(i, offset);
  }
}

void ChunkFunction::Bind(ChunkLabel label) {
  // An unknown id also throws, through LabelPosition, before anything changes.
  if (LabelPosition(label) >= 0) throw std::logic_error("label bound twice");
  int target = NextPosition();
  labels_[label.id] = target;
  std::vector<Fixup> waiting;
  // Fix-ups for this label are patched and dropped; the rest are kept, in order, for their own
  // labels.
  for (const Fixup& f : fixups_) {
    if (f.label == label.id)
      Patch(f.position, target);
    else
      waiting.push_back(f);
  }
  fixups_ = std::move(waiting);
}

ChunkLabel ChunkFunction::Here() {
  // Bound to the next position, so jumps emitted later run backward to it.
  ChunkLabel label = NewLabel();
  Bind(label);
  return label;
}

int ChunkFunction::EmitJumpTo(ChunkLabel label, int gosubFlag) {
  // Looked up before emitting, so an unknown label throws without leaving a stray jump.
  int target = LabelPosition(label);
  // Emitted with offset 0. A label that is already bound, and so behind, is patched at once; an
  // unbound one waits for Bind.
  int position = EmitJump(0, gosubFlag);
  if (target >= 0)
    Patch(position, target);
  else
    fixups_.push_back({position, label.id});
  return position;
}

int ChunkFunction::EmitAsBxTo(int op, int a, ChunkLabel label) {
  // Checked before emitting, so a wrong opcode leaves the code untouched.
  if (VmOpcodeFormat(op) != VM_FORMAT_ASBX) throw std::invalid_argument("not an A sBx opcode");
  int target = LabelPosition(label);
  int position = EmitAsBx(op, a, 0);
  if (target >= 0)
    Patch(position, target);
  else
    fixups_.push_back({position, label.id});
  return position;
}

int ChunkFunction::PendingFixups() const { return int(fixups_.size()); }

// ---- Nested functions and closures ---------------------------------------------

ChunkFunction& ChunkFunction::AddFunction() {
  // Held by unique_ptr, so the returned reference survives later AddFunction calls that grow the
  // vector.
  nested.push_back(std::make_unique<ChunkFunction>());
  return *nested.back();
}

int ChunkFunction::EmitClosure(int a, int nestedIndex, const std::vector<ChunkCapture>& captures) {
  if (nestedIndex < 0 || nestedIndex >= int(nested.size())) throw std::out_of_range("no such nested function");
  if (captures.size() > 255) throw std::out_of_range("too many upvalues");
  // Overwrites any upvalueCount already set on the nested function.
  nested[nestedIndex]->upvalueCount = uint8_t(captures.size());
  int position = EmitABx(OpClosure, a, nestedIndex);
  // Each capture becomes one instruction right after OpClosure, with A 0 and B the index: OpMove
  // for a register and OpGetUpvalue for an upvalue.
  for (const ChunkCapture& c : captures) EmitABC(c.fromUpvalue ? OpGetUpvalue : OpMove, 0, c.index, 0);
  return position;
}

// ---- Debug names ----------------------------------------------------------------

int ChunkFunction::AddLocal(std::optional<std::string> name, int32_t startPc, int32_t endPc) {
  locals.push_back(ChunkLocal{std::move(name), startPc, endPc});
  return int(locals.size() - 1);
}

int ChunkFunction::AddUpvalueName(std::optional<std::string> name) {
  upvalueNames.push_back(std::move(name));
  return int(upvalueNames.size() - 1);
}

// ---- Encoding -------------------------------------------------------------------

static void PutCount(std::vector<uint8_t>& out, const std::optional<int32_t>& override, size_t count,
                     ChunkByteOrder order) {
  // An override replaces only the count. The elements are still written from the real vectors, so
  // the count and the contents can disagree.
  PutChunkInt32(out, override ? *override : int32_t(count), order);
}

void ChunkFunction::Write(std::vector<uint8_t>& out, ChunkByteOrder order) const {
  // Checked per function, so a nested function with an open fix-up throws after its parents' bytes
  // are already in out.
  if (!fixups_.empty()) throw std::logic_error("a jump waits for an unbound label");
  // Function fields in fixed order: the source, the line defined, then four single bytes.
  PutChunkString(out, source, order);
  PutChunkInt32(out, lineDefined, order);
  out.push_back(upvalueCount);
  out.push_back(paramCount);
  out.push_back(isVararg);
  out.push_back(registerCount);

  // With writeLineInfo false, no entries are written and the count is 0 unless overridden.
  size_t lines = writeLineInfo ? lineInfo.size() : 0;
  PutCount(out, counts.lineInfo, lines, order);
  for (size_t i = 0; i < lines; i++) PutChunkInt32(out, lineInfo[i], order);

  PutCount(out, counts.locals, locals.size(), order);
  for (const ChunkLocal& l : locals) {
    PutChunkString(out, l.name, order);
    PutChunkInt32(out, l.startPc, order);
    PutChunkInt32(out, l.endPc, order);
  }

  PutCount(out, counts.upvalueNames, upvalueNames.size(), order);
  for (const auto& name : upvalueNames) PutChunkString(out, name, order);

  PutCount(out, counts.constants, constants.size(), order);
  for (const ChunkConstant& k : constants) {
    // Numbers and strings write their own fields and ignore raw. Nil writes the type byte alone,
    // and any other type byte is followed by raw as it stands.
    out.push_back(k.type);
    if (k.type == VM_CHUNK_CONST_NUMBER)
      PutChunkDouble(out, k.number, order);
    else if (k.type == VM_CHUNK_CONST_STRING)
      PutChunkString(out, k.text, order);
    else if (k.type != VM_CHUNK_CONST_NIL)
      out.insert(out.end(), k.raw.begin(), k.raw.end());
  }

  PutCount(out, counts.nested, nested.size(), order);
  // Nested functions are written recursively, before this function's code.
  for (const auto& f : nested) f->Write(out, order);

  PutCount(out, counts.code, code.size(), order);
  for (VmInstruction i : code) PutChunkUInt32(out, i, order);
}

std::vector<uint8_t> ChunkBuilder::Bytes(ChunkByteOrder order) const {
  std::vector<uint8_t> out;
  PutChunkHeader(out, header, order);
  main.Write(out, order);
  // Cut only after the whole chunk is encoded; a limit at or past the size leaves the chunk
  // unchanged.
  if (truncateAt && *truncateAt < out.size()) out.resize(*truncateAt);
  return out;
}

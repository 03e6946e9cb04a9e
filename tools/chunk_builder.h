// ChunkBuilder: writes bytecode chunks for tests and tools. A chunk is a tree
// of functions; each function collects constants (de-duplicated), code with
// labels and jump fix-ups, closures with their upvalue pseudo-instructions,
// line info and debug names. The result is written in either byte order,
// valid or, through the public fields and the knobs below, deliberately
// broken.
//
//   ChunkBuilder b;
//   ChunkFunction& f = b.main;
//   f.registerCount = 2;
//   f.SetLine(1);
//   f.EmitABx(OpGetGlobal, 0, f.StringConstant("print"));
//   f.EmitABx(OpLoadConstant, 1, f.NumberConstant(42));
//   f.EmitABC(OpCall, 0, 2, 1);
//   f.EmitReturn();
//   std::vector<uint8_t> bytes = b.Bytes(ChunkByteOrder::Big);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vm/chunk_loader.h"
#include "vm/opcodes.h"

enum class ChunkByteOrder { Big, Little };

struct ChunkConstant {
  uint8_t type = VM_CHUNK_CONST_NIL;  // VM_CHUNK_CONST_*, or any byte for a broken chunk
  double number = 0;                  // type 3
  std::optional<std::string> text;    // type 4; absent: written with length 0
  std::vector<uint8_t> raw;           // written after the type byte of any other type
};

struct ChunkLocal {
  std::optional<std::string> name;  // absent: written with length 0
  int32_t startPc = 0;              // first instruction where it is active
  int32_t endPc = 0;                // first instruction where it is dead
};

// One upvalue of a new closure: a register of the enclosing function
// (written as OpMove 0 r 0) or one of its upvalues (OpGetUpvalue 0 u 0).
struct ChunkCapture {
  bool fromUpvalue = false;
  int index = 0;
  static ChunkCapture Register(int r) { return {false, r}; }
  static ChunkCapture Upvalue(int u) { return {true, u}; }
};

// A code position, known now or bound later.
struct ChunkLabel {
  int id = -1;
};

// Count fields written with a value other than the number of elements.
struct ChunkCountOverrides {
  std::optional<int32_t> lineInfo, locals, upvalueNames, constants, nested, code;
};

class ChunkFunction {
 public:
  // ---- Fields, written as they stand ----
  std::optional<std::string> source;  // absent: the loader takes the parent's
  int32_t lineDefined = 0;
  uint8_t upvalueCount = 0;
  uint8_t paramCount = 0;
  uint8_t isVararg = 0;
  uint8_t registerCount = 2;
  bool writeLineInfo = true;        // false: a line-info count of 0
  std::vector<int32_t> lineInfo;    // one per emitted instruction
  std::vector<ChunkLocal> locals;
  std::vector<std::optional<std::string>> upvalueNames;
  std::vector<ChunkConstant> constants;
  std::vector<std::unique_ptr<ChunkFunction>> nested;
  std::vector<VmInstruction> code;
  ChunkCountOverrides counts;

  ChunkFunction() = default;
  ChunkFunction(const ChunkFunction&) = delete;
  ChunkFunction& operator=(const ChunkFunction&) = delete;

  // ---- Constants: the index of an equal constant, added when new ----
  // Numbers are equal when their bit patterns are (0 and -0 differ).
  int NumberConstant(double n);
  int StringConstant(std::string_view s);
  int NilConstant();
  // Any type byte and payload, never shared (for broken chunks).
  int RawConstant(uint8_t type, std::vector<uint8_t> payload = {});
  // The same constants as register-or-constant operands (250 + index);
  // throws std::out_of_range when the index does not fit the 9-bit operand.
  int RkNumber(double n);
  int RkString(std::string_view s);
  int RkNil();

  // ---- Code: each emitter returns the new instruction's position ----
  // Every instruction emitted from now on records this script line.
  void SetLine(int32_t line) { currentLine_ = line; }
  int32_t CurrentLine() const { return currentLine_; }
  int Emit(VmInstruction i);
  int EmitABC(int op, int a, int b, int c);
  int EmitABx(int op, int a, int bx);
  int EmitAsBx(int op, int a, int sbx);
  // OpJump with an offset from the next instruction; gosubFlag 2 makes a gosub.
  int EmitJump(int offset, int gosubFlag = 0);
  // OpReturn A B 0: return R[A] .. R[A+B-2] (B = 1: nothing).
  int EmitReturn(int a = 0, int b = 1);
  // OpReturn 0 0 1: return from a gosub.
  int EmitGosubReturn();
  // Position the next instruction will have.
  int NextPosition() const { return int(code.size()); }

  // ---- Labels and fix-ups ----
  ChunkLabel NewLabel();
  // Binds the label to the next instruction's position and patches every
  // jump already emitted to it. A label is bound once.
  void Bind(ChunkLabel label);
  // A new label bound here.
  ChunkLabel Here();
  // -1 while unbound.
  int LabelPosition(ChunkLabel label) const;
  // OpJump to a label (gosubFlag 2: a gosub jump).
  int EmitJumpTo(ChunkLabel label, int gosubFlag = 0);
  int EmitGosubTo(ChunkLabel label) { return EmitJumpTo(label, VM_GOSUB_FLAG); }
  // An A sBx instruction (OpForLoop, OpTableForPrep) whose sBx reaches a label.
  int EmitAsBxTo(int op, int a, ChunkLabel label);
  // Number of emitted instructions still waiting for an unbound label.
  int PendingFixups() const;

  // ---- Nested functions and closures ----
  // A new nested prototype; its index is nested.size() - 1.
  ChunkFunction& AddFunction();
  // OpClosure A Bx followed by one pseudo-instruction per capture; sets the
  // nested function's upvalue count to the number of captures.
  int EmitClosure(int a, int nestedIndex, const std::vector<ChunkCapture>& captures);

  // ---- Debug names ----
  int AddLocal(std::optional<std::string> name, int32_t startPc, int32_t endPc);
  int AddUpvalueName(std::optional<std::string> name);

  // Appends the encoded function (with its nested functions). Throws
  // std::logic_error while a jump waits for an unbound label.
  void Write(std::vector<uint8_t>& out, ChunkByteOrder order) const;

 private:
  struct Fixup {
    int position;
    int label;
  };
  void Patch(int position, int target);
  int32_t currentLine_ = 0;
  std::vector<int> labels_;    // position per label id, -1 while unbound
  std::vector<Fixup> fixups_;  // jumps waiting for a label
};

// The header as written; change a field to write a broken header.
struct ChunkHeader {
  std::array<uint8_t, VM_CHUNK_SIGNATURE_SIZE> signature = {0x1B, 'Z', 'V', 'B'};
  std::optional<uint8_t> byteOrderByte;  // default: 0 for big-endian, 1 for little-endian
  std::array<uint8_t, VM_CHUNK_SIZE_BYTES> sizes = {4, 4, 4, 6, 8, 9, 9, 8};
  double testNumber = VmChunkTestNumber;
};

class ChunkBuilder {
 public:
  ChunkHeader header;
  ChunkFunction main;
  std::optional<size_t> truncateAt;  // keep only this many bytes of the output

  // The whole chunk.
  std::vector<uint8_t> Bytes(ChunkByteOrder order = ChunkByteOrder::Big) const;
};

// ---- Byte helpers of the chunk format (also for hand-made chunks) ----
void PutChunkUInt32(std::vector<uint8_t>& out, uint32_t v, ChunkByteOrder order);
void PutChunkInt32(std::vector<uint8_t>& out, int32_t v, ChunkByteOrder order);
void PutChunkDouble(std::vector<uint8_t>& out, double v, ChunkByteOrder order);
// A length counting one terminating byte, then the bytes and a NUL; an absent
// string is a length of 0.
void PutChunkString(std::vector<uint8_t>& out, const std::optional<std::string>& s, ChunkByteOrder order);
void PutChunkHeader(std::vector<uint8_t>& out, const ChunkHeader& header, ChunkByteOrder order);

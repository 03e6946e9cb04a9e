// The disassembler's listing.
#include "tools/disassembler.h"

#include <cstdarg>
#include <cstdio>

#include "vm/opcodes.h"

namespace {

// Formats with vsnprintf into a fixed 256-byte buffer and then appends it, so one call adds at
// most 255 characters and any longer text is cut off.
void Append(std::string& out, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out += text;
}

// A string in double quotes, with bytes outside printable ASCII as \ddd.
void AppendQuoted(std::string& out, const VmString* s) {
  // A null string, such as a missing source or upvalue name, prints as (none) without quotes.
  if (s == nullptr) {
    out += "(none)";
    return;
  }
  out += '"';
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s->bytes());
  for (uint32_t i = 0; i < s->length; i++) {
    unsigned char c = bytes[i];
    // A quote or backslash gets a backslash in front so the listing stays unambiguous. Other bytes
    // outside 32..126 print as three decimal digits, so a line feed (10) prints as \010.
    if (c == '"' || c == '\\')
      Append(out, "\\%c", c);
    else if (c >= 32 && c < 127)
      out += char(c);
    else
      Append(out, "\\%03u", c);
  }
  out += '"';
}

void AppendConstant(std::string& out, const VmProto* p, int k) {
  // An index outside the constant table prints as, for example, K7? instead of reading past the
  // array.
  if (k < 0 || k >= p->constantCount) {
    Append(out, "K%d?", k);
    return;
  }
  const VmValue* v = &p->constants[k];
  // Numbers use %.14g, so 0.1 prints as 0.1 and 1e20 as 1e+20. Any tag other than number or string
  // prints as nil.
  if (v->tag == VM_TNUMBER)
    Append(out, "%.14g", v->n);
  else if (v->tag == VM_TSTRING)
    AppendQuoted(out, VmValueString(v));
  else
    out += "nil";
}

// A register-or-constant operand: R5 or K2 (its value).
void AppendRk(std::string& out, const VmProto* p, int x) {
  // The operand's own encoding decides how it prints: a constant as its index and value, such as
  // K2="x", and a register as R5.
  if (IsConstantOperand(x)) {
    Append(out, " K%d=", ConstantIndexOf(x));
    AppendConstant(out, p, ConstantIndexOf(x));
  } else {
    Append(out, " R%d", x);
  }
}

}  // namespace

void DisassembleInstruction(std::string& out, const VmProto* p, int pc) {
  VmInstruction i = p->code[pc];
  int op = GetOpcode(i);
  const char* name = VmOpcodeName(op);
  // An opcode with no name prints only its number and A, because its operand layout is unknown.
  if (name == nullptr) {
    Append(out, "Op%-14d A=%d (skipped)", op, GetArgA(i));
    return;
  }
  Append(out, "%-15s", name);
  int mode = VmOpcodeMode(op);
  int a = GetArgA(i);
  // Only the format bits of the mode choose the layout. The other bits mark which operands to show
  // as registers or constants.
  switch (mode & VM_MODE_FORMAT) {
    case VM_FORMAT_ABC: {
      int b = GetArgB(i), c = GetArgC(i);
      Append(out, " %d %d %d ;", a, b, c);
      if (mode & VM_MODE_B_RK) AppendRk(out, p, b);
      if (mode & VM_MODE_C_RK) AppendRk(out, p, c);
      if (op == OpGetUpvalue || op == OpSetUpvalue) {
        Append(out, " U%d", b);
        // The name is printed only when the upvalue index is inside the name table and that entry
        // has a name.
        if (b < p->upvalueNameCount && p->upvalueNames[b] != nullptr) {
          out += ' ';
          AppendQuoted(out, p->upvalueNames[b]);
        }
      }
      if (op == OpReturn && c == 1) out += " gosub return";
      break;
    }
    case VM_FORMAT_ABX: {
      int bx = GetArgBx(i);
      Append(out, " %d %d ;", a, bx);
      if (mode & VM_MODE_BX_CONSTANT) {
        out += ' ';
        AppendConstant(out, p, bx);
      }
      if (op == OpClosure) Append(out, " function %d", bx);
      // bx splits into a multiple of 32 and a count in its low five bits, so bx = 37 prints
      // indices 32..37.
      if (op == OpSetList) Append(out, " indices %d..%d", bx & ~31, (bx & ~31) + (bx & 31));
      break;
    }
    case VM_FORMAT_ASBX: {
      int sbx = GetArgSBx(i);
      // Targets count from the next instruction, so at pc 4 an sbx of -3 gives to 2.
      Append(out, " %d %d ; to %d", a, sbx, pc + 1 + sbx);
      break;
    }
    case VM_FORMAT_JUMP: {
      int offset = GetJumpOffset(i);
      Append(out, " %d ; to %d", offset, pc + 1 + offset);
      if (IsGosubJump(i)) out += " gosub";
      break;
    }
  }
}

// The sections always come in this order: header, constants, locals with their pc ranges, upvalue
// names, numbered instructions, then each nested function.
void DisassembleProto(std::string& out, const VmProto* p) {
  out += "function ";
  AppendQuoted(out, p->source);
  Append(out, " line %d\n", p->lineDefined);
  Append(out, "  upvalues %d, parameters %d%s, registers %d, constants %d, functions %d, instructions %d\n",
         p->upvalueCount, p->paramCount, p->isVararg ? " + ..." : "", p->registerCount, p->constantCount,
         p->nestedCount, p->codeCount);
  for (int k = 0; k < p->constantCount; k++) {
    Append(out, "  K%d = ", k);
    AppendConstant(out, p, k);
    out += '\n';
  }
  for (int l = 0; l < p->localCount; l++) {
    Append(out, "  local %d ", l);
    AppendQuoted(out, p->locals[l].name);
    Append(out, " %d..%d\n", p->locals[l].startPc, p->locals[l].endPc);
  }
  for (int u = 0; u < p->upvalueNameCount; u++) {
    Append(out, "  upvalue %d ", u);
    AppendQuoted(out, p->upvalueNames[u]);
    out += '\n';
  }
  for (int pc = 0; pc < p->codeCount; pc++) {
    Append(out, "  %4d", pc);
    // An instruction past the end of the line table gets [-] instead of a line number.
    if (pc < p->lineInfoCount)
      Append(out, " [%d] ", p->lineInfo[pc]);
    else
      out += " [-] ";
    DisassembleInstruction(out, p, pc);
    out += '\n';
  }
  // Each nested function is headed by its parent's source and line, then listed by recursion with
  // the same layout.
  for (int n = 0; n < p->nestedCount; n++) {
    Append(out, "\nfunction %d of ", n);
    AppendQuoted(out, p->source);
    Append(out, " line %d:\n", p->lineDefined);
    DisassembleProto(out, p->nested[n]);
  }
}

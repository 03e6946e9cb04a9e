// The operand-mode and name tables of the 43 opcodes.
#include "vm/opcodes.h"

namespace {

constexpr uint8_t ABC = VM_FORMAT_ABC, ABX = VM_FORMAT_ABX, ASBX = VM_FORMAT_ASBX, JUMP = VM_FORMAT_JUMP;
constexpr uint8_t BR = VM_MODE_B_REGISTER, BK = VM_MODE_B_RK, CK = VM_MODE_C_RK;
constexpr uint8_t SA = VM_MODE_SETS_A, KX = VM_MODE_BX_CONSTANT, T = VM_MODE_TEST;

}  // namespace

const uint8_t VmOpcodeModes[VM_OPCODE_COUNT] = {
    ABC | BR | SA,       // OpMove          0x24
    ABX | SA | KX,       // OpLoadConstant  0x61
    ABC | SA,            // OpLoadBoolean   0x20
    ABC | BR | SA,       // OpLoadNil       0x24
    ABC | SA,            // OpGetUpvalue    0x20
    ABX | SA | KX,       // OpGetGlobal     0x61
    ABC | BR | CK | SA,  // OpGetTable      0x34
    ABX | KX,            // OpSetGlobal     0x41
    ABC,                 // OpSetUpvalue    0x00
    ABC | BK | CK,       // OpSetTable      0x18
    ABC | SA,            // OpNewTable      0x20
    ABC | BK | CK | SA,  // OpAdd           0x38
    ABC | BK | CK | SA,  // OpSubtract
    ABC | BK | CK | SA,  // OpMultiply
    ABC | BK | CK | SA,  // OpDivide
    ABC | BK | CK | SA,  // OpIntDivide
    ABC | BK | CK | SA,  // OpModulo
    ABC | BK | CK | SA,  // OpShiftLeft
    ABC | BK | CK | SA,  // OpShiftRight
    ABC | BK | CK | SA,  // OpBitOr
    ABC | BK | CK | SA,  // OpBitAnd
    ABC | BK | CK | SA,  // OpBitXor
    ABC | BK | CK | SA,  // OpPower
    ABC | BR | SA,       // OpNegate        0x24
    ABC | BR | SA,       // OpNot           0x24
    ABC | BR | SA,       // OpBitNot        0x24
    ABC | BR | CK | SA,  // OpConcat        0x34
    JUMP,                // OpJump          0x03
    ABC | BK | CK | T,   // OpEqual         0x98
    ABC | BK | CK | T,   // OpLess          0x98
    ABC | BK | CK | T,   // OpLessEqual     0x98
    ABC | BR | SA | T,   // OpTest          0xa4
    ABC,                 // OpCall          0x00
    ABC,                 // OpTailCall      0x00
    ABC,                 // OpReturn        0x00
    ASBX,                // OpForLoop       0x02
    ABC | T,             // OpTableForLoop  0x80
    ASBX,                // OpTableForPrep  0x02
    ABX,                 // OpSetList       0x01
    ABX,                 // OpSetListOpen   0x01
    ABC,                 // OpClose         0x00
    ABX | SA,            // OpClosure       0x21
    ABC | BR | CK | SA,  // OpSelf          0x34
};

const char* const VmOpcodeNames[VM_OPCODE_COUNT] = {
    "OpMove",        "OpLoadConstant", "OpLoadBoolean",  "OpLoadNil",     "OpGetUpvalue",
    "OpGetGlobal",   "OpGetTable",     "OpSetGlobal",    "OpSetUpvalue",  "OpSetTable",
    "OpNewTable",    "OpAdd",          "OpSubtract",     "OpMultiply",    "OpDivide",
    "OpIntDivide",   "OpModulo",       "OpShiftLeft",    "OpShiftRight",  "OpBitOr",
    "OpBitAnd",      "OpBitXor",       "OpPower",        "OpNegate",      "OpNot",
    "OpBitNot",      "OpConcat",       "OpJump",         "OpEqual",       "OpLess",
    "OpLessEqual",   "OpTest",         "OpCall",         "OpTailCall",    "OpReturn",
    "OpForLoop",     "OpTableForLoop", "OpTableForPrep", "OpSetList",     "OpSetListOpen",
    "OpClose",       "OpClosure",      "OpSelf",
};

const char* VmOpcodeName(int op) { return op >= 0 && op < VM_OPCODE_COUNT ? VmOpcodeNames[op] : nullptr; }

// The disassembler: a readable listing of a loaded prototype tree with its
// constants, debug names and instructions by name.
#pragma once

#include <string>

#include "vm/object.h"

// Appends the listing of one instruction at position pc of p (without a line
// break): name, operands and what they refer to.
void DisassembleInstruction(std::string& out, const VmProto* p, int pc);
// Appends the listing of p and, after it, of its nested functions.
void DisassembleProto(std::string& out, const VmProto* p);

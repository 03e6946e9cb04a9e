// The zvc machine of the tools tests (tests/tools/support/zvc_machine.*),
// built into the library tests as well, so that both run scripts the same way.
#include "tests/tools/support/zvc_machine.cpp"

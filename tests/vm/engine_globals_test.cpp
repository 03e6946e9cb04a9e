/*
 * Checks that VmResetEngineGlobals puts the shared vmEngine fields back to their starting values
 * after an earlier machine left them set.
 */
#include <gtest/gtest.h>

#include "vm/state.h"

TEST(EngineGlobals, ResetClearsStateLeftByAnEarlierMachine) {
  vmEngine.QuitFlag = 1;
  vmEngine.LastError = 1173;
  vmEngine.GosubDepth = 12;
  vmEngine.TraceEnabled = 1;
  vmEngine.ErrorArgText[0] = 'x';
  VmResetEngineGlobals();
  EXPECT_EQ(vmEngine.QuitFlag, 0);
  EXPECT_EQ(vmEngine.LastError, 0);
  EXPECT_EQ(vmEngine.GosubDepth, 0);
  EXPECT_EQ(vmEngine.TraceEnabled, 0);
  // CurrentLine is not set above, but the reset leaves it at -1 rather than zero.
  EXPECT_EQ(vmEngine.CurrentLine, -1);
  EXPECT_EQ(vmEngine.ErrorArgText[0], '\0');
}

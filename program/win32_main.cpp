// The desktop program's entry point on Windows: the native backend under the program's start-up sequence.
#include "platform/win32/win32_platform.h"
#include "program/startup.h"

// A GUI-subsystem program: no console window opens with it.
int main() {
  std::unique_ptr<platform::Platform> platform = platform::CreateWin32Platform();
  if (!platform) return 1;
  // The program leaves through EndProgram; should the sequence ever return,
  // it still ends without tearing down windows under running workers.
  platform->EndProcess(program::RunProgram(*platform));
}

// The desktop program's entry point on Windows: the native backend under the program's start-up sequence.
#include "platform/win32/win32_platform.h"
#include "program/startup.h"

#include <algorithm>

// A GUI-subsystem program: no console window opens with it.
int main(int argc, char** argv) {
  std::unique_ptr<platform::Platform> platform = platform::CreateWin32Platform();
  if (!platform) return 1;
  // The one option is plain ASCII: the ANSI argv holds it whole.
  const program::ProgramOptions options = program::ParseProgramOptions({argv + std::min(argc, 1), argv + argc});
  // The program leaves through EndProgram; should the sequence ever return,
  // it still ends without tearing down windows under running workers.
  platform->EndProcess(program::RunProgram(*platform, {}, options));
}

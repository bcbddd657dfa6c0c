// The desktop program's entry point on Windows: the native backend under the program's start-up sequence.
#include "platform/win32/win32_platform.h"
#include "program/startup.h"
#include "sysio/process_io.h"

// A GUI-subsystem program: no console window opens with it. Its arguments
// come from the UTF-16 command line, so that any file name (a file dropped
// on its icon arrives as one) reaches it whole.
int main(int argc, char** argv) {
  const program::CommandLine line = program::ParseCommandLine(sysio::ProgramArguments(argc, argv));
  if (line.request != program::CommandLine::Request::Run) {
    // Started from a console, it answers there. Only then: a program joined
    // to a console ends when that console window is closed.
    sysio::JoinParentConsole();
    return program::AnswerCommandLine(line);
  }
  std::unique_ptr<platform::Platform> platform = platform::CreateWin32Platform();
  if (!platform) return 1;
  // The program leaves through EndProgram; should the sequence ever return,
  // it still ends without tearing down windows under running workers.
  platform->EndProcess(program::RunProgram(*platform, {}, line.options));
}

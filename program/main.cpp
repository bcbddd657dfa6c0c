// The desktop program's entry point: the Qt backend under the program's start-up sequence.
#include "program/startup.h"
#include "platform/qt/qt_platform.h"
#include "sysio/process_io.h"

#include <algorithm>

int main(int argc, char** argv) {
  using Request = program::CommandLine::Request;
  // The help and the version need no display: they are answered before Qt
  // starts. Qt's own options are still among the arguments here, and may
  // read as unknown ones: only after Qt has taken them is the rest judged.
  const program::CommandLine early = program::ParseCommandLine(sysio::ProgramArguments(argc, argv));
  if (early.request == Request::Help || early.request == Request::Version) {
    return program::AnswerCommandLine(early);
  }
  std::unique_ptr<platform::Platform> platform = platform::CreateQtPlatform(argc, argv);
  if (!platform) return 1;
  const program::CommandLine line = program::ParseCommandLine({argv + std::min(argc, 1), argv + argc});
  if (line.request != Request::Run) return program::AnswerCommandLine(line);
  // The program leaves through EndProgram; should the sequence ever return,
  // it still ends without tearing down windows under running workers.
  platform->EndProcess(program::RunProgram(*platform, {}, line.options));
}

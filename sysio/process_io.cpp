// Command-line arguments and binary standard streams: argv and nothing to do on POSIX, the wide command line and _setmode on Windows.
#include "sysio/process_io.h"

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>  // after windows.h, whose types it uses

#include "sysio/wide_text.h"
#endif

#include <cstdio>

namespace sysio {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide != nullptr) {
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(windows::Narrow(wide[i]));
    ::LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#ifdef _WIN32
namespace {

// A stream the process was started without (no descriptor) needs no mode.
bool MakeBinary(std::FILE* stream) {
  const int fd = ::_fileno(stream);
  return fd < 0 || ::_setmode(fd, _O_BINARY) != -1;
}

// Whether the process was started without a handle for that stream.
bool Lacks(DWORD stream) {
  const HANDLE handle = ::GetStdHandle(stream);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

// Joins descriptor `fd`, `file` and the process's `stream` handle to the
// console the process is attached to.
void JoinConsole(DWORD stream, int fd, std::FILE* file) {
  const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  const int opened = ::_open_osfhandle(reinterpret_cast<intptr_t>(console), _O_WRONLY | _O_TEXT);
  if (opened < 0) {
    ::CloseHandle(console);
    return;
  }
  if (opened != fd) {
    ::_dup2(opened, fd);
    ::_close(opened);
  }
  ::SetStdHandle(stream, reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
  // A C runtime that gave the stream no descriptor at start keeps it apart from fd.
  if (::_fileno(file) != fd) static_cast<void>(std::freopen("CONOUT$", "w", file));
}

}  // namespace
#endif

void JoinParentConsole() {
#ifdef _WIN32
  const bool output = Lacks(STD_OUTPUT_HANDLE), errors = Lacks(STD_ERROR_HANDLE);
  if (!(output || errors) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (output) JoinConsole(STD_OUTPUT_HANDLE, 1, stdout);
  if (errors) JoinConsole(STD_ERROR_HANDLE, 2, stderr);
#endif
}

bool UseBinaryStandardStreams() {
#ifdef _WIN32
  const bool input = MakeBinary(stdin);
  const bool output = MakeBinary(stdout);
  return input && output;
#else
  return true;
#endif
}

}  // namespace sysio

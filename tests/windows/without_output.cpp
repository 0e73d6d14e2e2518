// Runs a program with no standard output handle, as a detached process or a service starts,
// and ends with its exit status; its standard error is this program's own:
//   without_output <program.exe> [arguments...]
// The arguments are passed on in quotes, each as it is (none of the tests' holds a quote).
#include <windows.h>

#include <iostream>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::cerr << "usage: without_output <program.exe> [arguments...]\n";
    return 2;
  }
  std::wstring line;
  for (int i = 1; i < argc; ++i)
    line += std::wstring(i > 1 ? L" " : L"") + L"\"" + argv[i] + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = nullptr;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    std::cerr << "without_output: the program did not start (error " << ::GetLastError() << ")\n";
    return 125;
  }
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

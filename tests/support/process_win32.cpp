// Child processes and temporary folders on Windows: CreateProcess with its output read through pipes
// by two threads, the child ended at the deadline, the environment block built from this process's.
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include "tests/support/test_support.h"

namespace kvn::test {

namespace {

// One argument quoted for the C runtime's command-line parser: backslashes are literal except before
// a quote, where they are doubled along with escaping the quote.
void AppendQuoted(std::string& line, const std::string& arg) {
  if (!line.empty()) line += ' ';
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

// This process's environment with the options' changes, as CreateProcess takes it: NAME=VALUE entries,
// each ending with a zero byte, then one more zero byte.
std::string EnvironmentBlock(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> entries;
  if (char* block = GetEnvironmentStringsA(); block != nullptr) {
    for (const char* entry = block; *entry != 0; entry += std::strlen(entry) + 1) {
      const char* equals = std::strchr(entry + 1, '=');  // names like "=C:" start with '='
      if (equals != nullptr) entries[std::string(entry, equals)] = equals + 1;
    }
    FreeEnvironmentStringsA(block);
  }
  for (const auto& [name, value] : changes) {
    if (value.empty())
      entries.erase(name);
    else
      entries[name] = value;
  }
  std::string result;
  for (const auto& [name, value] : entries) result += name + "=" + value + '\0';
  result += '\0';
  return result;
}

void Drain(HANDLE pipe, std::string* sink) {
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink->append(buffer, n);
  CloseHandle(pipe);
}

}  // namespace

std::string MakeTempFolder() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = base / ("kvn-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) return folder.generic_string();
  }
  throw std::runtime_error("cannot make a temporary folder");
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (options.signal != 0) throw std::runtime_error("RunProcess: Windows has no signals to send");
  std::string program = argv.at(0);
  if (std::filesystem::path(program).extension().empty() && std::filesystem::exists(program + ".exe"))
    program += ".exe";
  std::string line;
  AppendQuoted(line, program);
  for (size_t i = 1; i < argv.size(); ++i) AppendQuoted(line, argv[i]);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  std::string environment = EnvironmentBlock(options.env);
  const BOOL started =
      CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                     options.workingDir.empty() ? nullptr : options.workingDir.c_str(), &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  ProcessResult result;
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    result.exitStatus = 127;
    result.err = "CreateProcess failed for " + program + " (error " + std::to_string(GetLastError()) + ")\n";
    return result;
  }
  std::thread out(Drain, outRead, &result.out);
  std::thread err(Drain, errRead, &result.err);
  const DWORD wait = WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeoutSeconds * 1000));
  if (wait != WAIT_OBJECT_0) {
    result.timedOut = true;
    TerminateProcess(process.hProcess, 137);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  out.join();
  err.join();
  // A program's text output ends its lines with CR LF on Windows; the tests compare lines.
  for (std::string* text : {&result.out, &result.err}) {
    std::string lines;
    for (size_t i = 0; i < text->size(); ++i) {
      if ((*text)[i] != '\r' || i + 1 >= text->size() || (*text)[i + 1] != '\n') lines += (*text)[i];
    }
    *text = lines;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exitStatus = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

}  // namespace kvn::test

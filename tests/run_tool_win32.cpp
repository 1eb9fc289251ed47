// Windows: CreateProcessW with the arguments quoted as the C runtime splits them again, and
// the output in files of the test's folder.
#include <windows.h>

#include <fstream>
#include <sstream>

#include "run_tool.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Returns an empty string when the file cannot be opened.
std::string Slurp(const fs::path& path) {
  // Binary, so a carriage return the tool wrote reaches the test instead of being folded into a
  // newline.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::wstring Wide(const std::string& utf8) {
  // A path built from char8_t is decoded as UTF-8; from plain char it would follow the active code
  // page.
  return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when empty or
// holding blanks or quotes, backslashes doubled before a quote.
std::wstring Quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three, so a\"b is written a\\\"b. Before other
    // characters the run keeps its length.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

HANDLE Inheritable(const fs::path& path) {
  // TRUE makes the handle inheritable; CreateProcessW's own inherit flag passes on only such
  // handles.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Outcome RunTool(const std::string& program, const std::vector<std::string>& args,
                const fs::path& dir, const std::string& path) {
  const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  std::wstring executable = Wide(program);
  if (!path.empty()) {
    wchar_t found[MAX_PATH];
    // Searches only the given PATH. Without a match the bare name is kept.
    if (SearchPathW(Wide(path).c_str(), executable.c_str(), L".exe", MAX_PATH, found, nullptr))
      executable = found;
  }
  // The program's argv[0] is the name the test gave, not the path found.
  std::wstring line = Quoted(Wide(program));
  for (const std::string& arg : args) line += L" " + Quoted(Wide(arg));
  Outcome outcome;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = Inheritable(out);
  startup.hStdError = Inheritable(err);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(executable.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     dir.c_str(), &startup, &process)) {
    // Without the wait the exit code could read as STILL_ACTIVE and the output be incomplete.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status)) outcome.status = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // Reached after a failed start as well: the status then stays -1 and both files are empty.
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  outcome.out = Slurp(out);
  outcome.err = Slurp(err);
  return outcome;
}

}  // namespace testing_support

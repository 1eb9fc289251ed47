#include "run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// In a cross build the tools run under the build's emulator (qemu-user, which does not follow
// an exec into a program of its own architecture): the words that start it, or none.
std::vector<std::string> Emulator() {
  std::vector<std::string> words;
  std::istringstream split(WALKTHROUGH_EMULATOR);
  for (std::string word; split >> word;) words.push_back(word);
  return words;
}

// The program a bare name finds in `path`, as execvp would find it.
std::string FoundIn(const std::string& path, const std::string& name) {
  std::istringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');)
    if (access((fs::path(folder) / name).c_str(), X_OK) == 0) return fs::path(folder) / name;
  return name;
}

}  // namespace

Outcome RunTool(const std::string& program, const std::vector<std::string>& args,
                const fs::path& dir, const std::string& path) {
  const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  std::vector<std::string> words = Emulator();
  if (!words.empty()) {
    // Found before PATH is changed for the program; qemu's -0 gives the program the argv[0]
    // it would have had.
    words[0] = FoundIn(std::getenv("PATH") ? std::getenv("PATH") : "", words[0]);
    words.insert(words.end(), {"-0", program, path.empty() ? program : FoundIn(path, program)});
  } else {
    words.push_back(program);
  }
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) _exit(126);
    if (!path.empty()) {
      setenv("PATH", path.c_str(), 1);
      execvp(argv[0], argv.data());
    } else {
      execv(argv[0], argv.data());
    }
    _exit(127);
  }
  Outcome outcome;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    outcome.status = WEXITSTATUS(status);
  outcome.out = Slurp(out);
  outcome.err = Slurp(err);
  return outcome;
}

}  // namespace testing_support

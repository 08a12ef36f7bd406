/*
 * Runs the built program as a child process and gathers its output, exit status, wall time and
 * peak memory. The output goes to files in a temporary folder, not pipes, so a chatty child never
 * blocks while the callback or the wait is running. The files are read only after the child has
 * ended.
 */
#include "e2e/program.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace zuziradi::e2e {

namespace fs = std::filesystem;

Outcome RunProgram(const std::vector<std::string>& args, const fs::path& cwd,
                   const std::function<void(pid_t)>& whileRunning) {
  TempFolder capture;
  const fs::path outPath = capture.path() / "stdout", errPath = capture.path() / "stderr";
  std::vector<std::string> argv = {ZUZIRADI_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers lead into the strings of argv, which must stay unchanged until execv.
  std::vector<char*> cargv;
  for (std::string& arg : argv) cargv.push_back(arg.data());
  cargv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::dup2(in, 0) < 0 ||
        ::chdir(cwd.c_str()) != 0) {
      ::_exit(127);
    }
    ::execv(cargv[0], cargv.data());
    ::_exit(127);
  }
  const auto start = std::chrono::steady_clock::now();
  // The callback may wait for a stop of the child but must not collect its exit, which wait4
  // needs.
  if (whileRunning) whileRunning(pid);
  int wstatus = 0;
  struct rusage usage {};
  // Tries again when a signal interrupts the wait.
  while (::wait4(pid, &wstatus, 0, &usage) < 0) {
  }
  Outcome outcome;
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.peakKilobytes = usage.ru_maxrss;
  outcome.out = ReadFile(outPath);
  outcome.err = ReadFile(errPath);
  // A child killed by a signal gives -1; one that could not be set up or started gives 127.
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return outcome;
}

std::vector<std::string> TreeWithoutStamps(const std::filesystem::path& cwd) {
  std::vector<std::string> tree;
  for (const std::string& entry : ListTree(cwd)) tree.push_back(std::regex_replace(entry, std::regex(kTempFolder), "temp-*"));
  return tree;
}

}  // namespace zuziradi::e2e

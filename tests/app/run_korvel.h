// Runs the real korvel executable for a test and reads what it printed, and the prepared saves a
// run can start from.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/json.h"

namespace korvel::testing {

inline std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

struct RunResult {
  int exitCode = -1;
  std::string log;
  std::string out;  // stdout as printed
  std::optional<engine::Json> state;
};

// Runs korvel with args; when stopOnLine is given, sends SIGTERM once that text shows in its log
// (read from its stderr as it comes, no waiting on a clock).
inline RunResult RunKorvel(const std::vector<std::string>& args, const std::string& stopOnLine = {}) {
  RunResult run;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    std::string exe = KORVEL_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // stderr first (the state comes at exit, after the log).
  char buf[4096];
  bool stopped = stopOnLine.empty();
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) {
    run.log.append(buf, static_cast<size_t>(n));
    if (!stopped && run.log.find(stopOnLine) != std::string::npos) {
      kill(pid, SIGTERM);
      stopped = true;
    }
  }
  const std::string stdoutText = ReadAll(out[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = stdoutText;
  run.state = engine::ParseJson(stdoutText);
  return run;
}

inline std::string Prepared(const std::string& name) {
  std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/" + name + ".json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace korvel::testing

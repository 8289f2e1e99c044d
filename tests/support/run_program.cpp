/*
 * Starts built programs as children with their three standard streams on pipes. It writes the
 * input, closes it, then collects standard output and error until both pipes close or a deadline
 * passes. BuiltProgram turns a name into a path under the build directory. FindTool searches PATH
 * for other executables.
 */
#include "tests/support/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace kwm::test {

std::string BuiltProgram(const std::string& name) {
  // An absolute path is used as given; any other name, even one with slashes, is put under the
  // build directory.
  if (!name.empty() && name[0] == '/') return name;
  return std::string(KWM_BINARY_DIR) + "/" + name;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  RunResult result;
  int inPipe[2], outPipe[2], errPipe[2];
  // If a pipe cannot be made, the result comes back with exitCode -1 and nothing read.
  if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) return result;
  std::string path = BuiltProgram(program);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // The originals are closed after duplication, so the child does not hold the write end of its
    // own input and can see that input end.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
    // The added variables are set only in the child, after the fork, and replace any inherited
    // value of the same name.
    for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  // Feed the input and close it, so the program sees the end of its standard input.
  signal(SIGPIPE, SIG_IGN);
  if (!options.input.empty()) {
    ssize_t ignored = write(inPipe[1], options.input.data(), options.input.size());
    (void)ignored;
  }
  close(inPipe[1]);
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<long>(options.timeoutSeconds * 1000));
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buf[4096];
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // poll waits at most the time left; a failure or timeout just goes round to check the deadline
    // again.
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts too, because a closed writer may report only a hang-up; the read then
      // returns 0 and that pipe is closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& f : fds) if (f.fd >= 0) close(f.fd);
  int status = 0;
  // This reaps the child in every case, including one killed at the timeout.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  // Without PATH, only /usr/bin and /bin are searched.
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory; the first executable candidate wins.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace kwm::test

/*
 * Starts the built kwmsend as a child process and collects what it prints. The constructor builds
 * the arguments and an environment naming the given device, and can add a pseudo-terminal to serve
 * as the keyboard. It then forks with stdout and stderr on pipes. PressKey and Signal act on the
 * running child. Finish drains both pipes until they close or a deadline passes, then reaps the
 * child.
 */
#include "tests/sender/sender_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace kwm::test {

SenderProcess::SenderProcess(const std::vector<std::string>& args, const std::string& directory,
                             const std::string& device, bool keyboard) {
  if (keyboard) {
    // The master side stays with the test for PressKey, and the slave becomes the child's standard
    // input.
    keyboardMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (keyboardMaster_ < 0 || ::grantpt(keyboardMaster_) != 0 ||
        ::unlockpt(keyboardMaster_) != 0 || ::ptsname_r(keyboardMaster_, name, sizeof name) != 0)
      throw std::runtime_error("no pseudo-terminal for the keyboard");
    keyboardSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keyboardSlave_ < 0) throw std::runtime_error("keyboard terminal does not open");
  }
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipes");
  // Everything the child needs is made before the fork: the sampler's thread may hold
  // the allocator's lock at that moment, so the child only calls async-signal-safe code.
  const std::string path = BuiltProgram("kwmsend");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    // Any inherited KWM_MIDI_DEVICE or NO_COLOR is dropped, so only the device passed in reaches
    // the child.
    if (entry.rfind("KWM_MIDI_DEVICE=", 0) != 0 && entry.rfind("NO_COLOR=", 0) != 0)
      environment.push_back(entry);
  }
  environment.push_back("KWM_MIDI_DEVICE=" + device);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Without a keyboard the child reads /dev/null, so any read of input gets end of file at once
  // instead of the test's stdin.
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(keyboard ? keyboardSlave_ : devNull, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    // A test runner may have left these ignored or blocked; the program must see them.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent's write ends must close, or the pipes never report end of file and Finish runs to
  // its deadline.
  if (devNull >= 0) ::close(devNull);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  out_ = outPipe[0];
  err_ = errPipe[0];
}

SenderProcess::~SenderProcess() {
  // A child that Finish never reaped is killed and waited for, so it neither outlives the test nor
  // stays a zombie.
  if (!finished_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {out_, err_, keyboardMaster_, keyboardSlave_})
    if (fd >= 0) ::close(fd);
}

void SenderProcess::PressKey(uint8_t key) {
  // Each byte written to the master arrives on the child's standard input; this needs a
  // SenderProcess built with keyboard set.
  if (::write(keyboardMaster_, &key, 1) != 1) throw std::runtime_error("key not typed");
}

void SenderProcess::Signal(int signal) {
  ::kill(pid_, signal);
}

RunResult SenderProcess::Finish(double timeoutSeconds) {
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
  struct pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      result.timedOut = true;
      ::kill(pid_, SIGKILL);
      break;
    }
    // A poll that times out or is interrupted loops back, where the deadline check decides whether
    // to give up.
    if (::poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // End of file or a read error retires that pipe; the loop ends once both are retired.
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  finished_ = true;
  // Only one of the two is set: exitCode for a normal exit, signal for a killed child, so a
  // timed-out run reports SIGKILL.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult RunSender(const std::vector<std::string>& args, const std::string& directory,
                    const std::string& device) {
  SenderProcess process(args, directory, device, false);
  return process.Finish();
}

}  // namespace kwm::test

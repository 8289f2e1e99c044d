#include "tests/support/program_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/pseudo_terminal.hpp"

namespace kwm::test {

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::string& directory, const std::string& device,
                               ProcessTerminal terminal) {
  const bool hasTerminal = terminal != ProcessTerminal::kNone;
  const bool whole = terminal == ProcessTerminal::kWhole;
  if (hasTerminal) {
    PseudoTerminal keyboard = OpenPseudoTerminal();
    if (keyboard.master < 0) throw std::runtime_error("no pseudo-terminal for the keyboard");
    terminalMaster_ = keyboard.master;
    terminalSlave_ = keyboard.slave;
    struct winsize size {};
    size.ws_col = 80;
    size.ws_row = 60;
    ::ioctl(terminalSlave_, TIOCSWINSZ, &size);
  }
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (!whole && (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0))
    throw std::runtime_error("no pipes");
  // Everything the child needs is made before the fork: the sampler's thread may hold
  // the allocator's lock at that moment, so the child only calls async-signal-safe code.
  const std::string path = BuiltProgram(program);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    if (entry.rfind("KWM_MIDI_DEVICE=", 0) != 0 && entry.rfind("NO_COLOR=", 0) != 0 &&
        entry.rfind("TERM=", 0) != 0)
      environment.push_back(entry);
  }
  environment.push_back("KWM_MIDI_DEVICE=" + device);
  environment.push_back("TERM=xterm");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  pid_ = ::fork();
  if (pid_ == 0) {
    if (hasTerminal) {
      // A session of its own with the terminal as its controlling terminal: a typed
      // Ctrl-C reaches it, as it reaches a program run from a shell.
      ::setsid();
      ::ioctl(terminalSlave_, TIOCSCTTY, 0);
    }
    ::dup2(hasTerminal ? terminalSlave_ : devNull, 0);
    ::dup2(whole ? terminalSlave_ : outPipe[1], 1);
    ::dup2(whole ? terminalSlave_ : errPipe[1], 2);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    // A test runner may have left these ignored or blocked; the program must see them.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (devNull >= 0) ::close(devNull);
  if (whole) return;
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  out_ = outPipe[0];
  err_ = errPipe[0];
}

ProgramProcess::~ProgramProcess() {
  if (!finished_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {out_, err_, terminalMaster_, terminalSlave_})
    if (fd >= 0) ::close(fd);
}

void ProgramProcess::PressKey(uint8_t key) {
  if (::write(terminalMaster_, &key, 1) != 1) throw std::runtime_error("key not typed");
}

void ProgramProcess::Signal(int signal) {
  ::kill(pid_, signal);
}

RunResult ProgramProcess::Finish(double timeoutSeconds) {
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
  // The terminal never reports an end while this side holds its slave open: what the
  // program wrote is read until it has ended, then what is left.
  const bool whole = out_ < 0;
  struct pollfd fds[2] = {{whole ? terminalMaster_ : out_, POLLIN, 0}, {err_, POLLIN, 0}};
  char buffer[4096];
  int status = 0;
  bool ended = false;
  for (;;) {
    if (!ended && ::waitpid(pid_, &status, WNOHANG) == pid_) ended = true;
    if (!ended && std::chrono::steady_clock::now() >= deadline) {
      result.timedOut = true;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      ended = true;
    }
    if (fds[0].fd < 0 && fds[1].fd < 0) {
      if (ended) break;
      ::usleep(20000);
      continue;
    }
    // A terminal passes on what was written a moment later: it is drained until quiet.
    if (::poll(fds, 2, ended ? (whole ? 100 : 0) : 20) <= 0) {
      if (ended) break;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        fds[i].fd = -1;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  finished_ = true;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace kwm::test

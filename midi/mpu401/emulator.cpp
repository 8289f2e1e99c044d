#include "midi/mpu401/emulator.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "midi/device_list.hpp"

namespace kwm::platform {
namespace {

constexpr uint8_t kCannotWrite = 0x40;
constexpr uint8_t kNothingToRead = 0x80;
constexpr uint8_t kAcknowledge = 0xFE;
constexpr uint8_t kCommandReset = 0xFF;
constexpr uint8_t kCommandUartMode = 0x3F;
// How long a repeated idle read may block: short enough for the key, time limit and
// break checks between reads to stay prompt.
constexpr int kIdleWaitMilliseconds = 5;

bool TransientError(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

Mpu401Emulator::Mpu401Emulator() : fromEnvironment_(true) {}

Mpu401Emulator::Mpu401Emulator(std::string devicePath)
    : Mpu401Emulator(std::vector<std::string>{std::move(devicePath)}) {}

Mpu401Emulator::Mpu401Emulator(std::vector<std::string> candidates)
    : fromEnvironment_(false), candidates_(std::move(candidates)) {}

Mpu401Emulator::~Mpu401Emulator() {
  if (fd_ < 0) return;
  // A byte still held for a busy device gets a moment to go out.
  if (txHeld_) {
    struct pollfd p {
      fd_, POLLOUT, 0
    };
    if (::poll(&p, 1, 100) == 1 && (p.revents & POLLOUT)) {
      ssize_t ignored = ::write(fd_, &txByte_, 1);
      (void)ignored;
    }
  }
  if (terminal_) ::tcsetattr(fd_, TCSANOW, &savedMode_);
  ::close(fd_);
}

void Mpu401Emulator::EnsureOpen() {
  if (openTried_) return;
  openTried_ = true;
  if (fromEnvironment_) {
    if (const char* named = std::getenv("KWM_MIDI_DEVICE"); named && *named) {
      candidates_ = {named};
    } else {
      for (const MidiDevice& device : ListMidiDevices(MidiDeviceRoots{}))
        candidates_.push_back(device.path);
    }
  }
  for (const std::string& candidate : candidates_) {
    OpenDevice(candidate);
    if (fd_ >= 0) break;
  }
}

void Mpu401Emulator::OpenDevice(const std::string& path) {
  // Non-blocking, so that a serial line without carrier cannot hang the open and the
  // reads and writes of the emulated registers never block.
  const int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | flags);
  readable_ = fd >= 0;
  // An output-only port still carries a dump, without handshake.
  if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | flags);
  if (fd < 0) return;
  fd_ = fd;
  path_ = path;
  terminal_ = ::isatty(fd) == 1 && ::tcgetattr(fd, &savedMode_) == 0;
  if (terminal_) {
    // Raw bytes both ways: no echo, no line editing, no translation, no signals and no
    // software flow control, whose XON/XOFF bytes would land in the MIDI stream.
    struct termios raw = savedMode_;
    ::cfmakeraw(&raw);
    raw.c_iflag &= static_cast<tcflag_t>(~(IXOFF | IXANY));
    raw.c_cflag |= CLOCAL | CREAD;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
}

void Mpu401Emulator::Lose() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  terminal_ = false;
  txHeld_ = ackPending_ = false;
  rxStart_ = rxEnd_ = 0;
}

bool Mpu401Emulator::Absent() {
  EnsureOpen();
  return fd_ < 0;
}

// Moves bytes between the device and the emulated registers: a held output byte goes
// out once the device takes it, and in UART mode what the device has received is fetched
// into the receive buffer behind the data register when that is empty.
void Mpu401Emulator::Pump() {
  PumpOut();
  if (fd_ >= 0 && uartMode_ && readable_ && rxStart_ == rxEnd_) {
    rxStart_ = rxEnd_ = 0;
    ssize_t n = ::read(fd_, rxBuffer_, sizeof rxBuffer_);
    if (n > 0) {
      rxEnd_ = static_cast<uint16_t>(n);
    } else if (n == 0 || !TransientError(errno)) {
      Lose();  // end of file or a device error: hung up or unplugged
    }
  }
}

void Mpu401Emulator::PumpOut() {
  if (fd_ >= 0 && txHeld_) {
    ssize_t n = ::write(fd_, &txByte_, 1);
    if (n == 1) {
      txHeld_ = false;
    } else if (n < 0 && !TransientError(errno)) {
      Lose();
    }
  }
}

void Mpu401Emulator::AwaitChange(Awaited awaited) {
  if (fd_ < 0) return;
  short events = 0;
  if (awaited.input && uartMode_ && readable_) events |= POLLIN;
  if (awaited.output) events |= POLLOUT;
  struct pollfd p {
    fd_, events, 0
  };
  // A signal ends the wait early (EINTR), which is what a recorded break needs.
  if (::poll(&p, 1, kIdleWaitMilliseconds) == 1 && (p.revents & (POLLERR | POLLNVAL))) Lose();
}

void Mpu401Emulator::DiscardInput() {
  if (fd_ < 0 || !readable_) return;
  uint8_t scrap[256];
  // Bounded, in case a device streams faster than it can be emptied.
  for (int i = 0; i < 256; ++i) {
    ssize_t n = ::read(fd_, scrap, sizeof scrap);
    if (n > 0) continue;
    if (n == 0 || !TransientError(errno)) Lose();
    break;
  }
  rxStart_ = rxEnd_ = 0;
}

// The device counts as able to take a byte until a write finds it full: then the byte is
// held, and the status says so until it is out.
uint8_t Mpu401Emulator::ComputeStatus() {
  uint8_t status = 0;
  if (txHeld_) status |= kCannotWrite;
  if (!ackPending_ && rxStart_ == rxEnd_) status |= kNothingToRead;
  if (fd_ < 0) status = 0xFF;
  return status;
}

uint8_t Mpu401Emulator::ReadStatus() {
  uint8_t status = ComputeStatus();
  // The same idle status read twice in a row: the program is polling, so wait for the
  // device instead of spinning. The read before found the device idle, so the wait comes
  // first (it ends at once when the device is ready) and one fetch follows it.
  if (fd_ >= 0 && last_ == LastAccess::kIdleStatus && status == lastStatus_) {
    AwaitChange({.input = (status & kNothingToRead) != 0, .output = (status & kCannotWrite) != 0});
  }
  Pump();
  status = ComputeStatus();
  const bool idle = (status & (kCannotWrite | kNothingToRead)) != 0;
  last_ = idle ? LastAccess::kIdleStatus : LastAccess::kOther;
  lastStatus_ = status;
  return status;
}

uint8_t Mpu401Emulator::ReadData() {
  if (ackPending_) {
    ackPending_ = false;
    last_ = LastAccess::kOther;
    return kAcknowledge;
  }
  // A repeated read of an empty data register waits for the device first, as above.
  if (rxStart_ == rxEnd_ && last_ == LastAccess::kEmptyData) AwaitChange({.input = true});
  Pump();
  if (rxStart_ == rxEnd_) {
    last_ = LastAccess::kEmptyData;
    return 0xFF;
  }
  last_ = LastAccess::kOther;
  return rxBuffer_[rxStart_++];
}

void Mpu401Emulator::WriteCommand(uint8_t command) {
  last_ = LastAccess::kOther;
  if (uartMode_) {
    // In UART mode the card knows only the reset, which ends UART mode.
    if (command == kCommandReset) {
      uartMode_ = false;
      rxStart_ = rxEnd_ = 0;
      ackPending_ = true;
    }
    return;
  }
  ackPending_ = true;
  if (command == kCommandUartMode) {
    uartMode_ = true;
    // Bytes that reached the device before UART mode were never captured by the card.
    DiscardInput();
  }
}

void Mpu401Emulator::WriteData(uint8_t value) {
  last_ = LastAccess::kOther;
  if (!uartMode_) return;
  PumpOut();
  // Like the card, a byte written while it is busy is lost; the driver polls first.
  if (txHeld_) return;
  txByte_ = value;
  txHeld_ = true;
  PumpOut();
}

uint8_t Mpu401Emulator::ReadPort(uint16_t address) {
  EnsureOpen();
  if (!baseKnown_) {
    baseKnown_ = true;
    statusAddress_ = address;
  }
  if (fd_ < 0) return 0xFF;
  if (address == statusAddress_) return ReadStatus();
  if (address == static_cast<uint16_t>(statusAddress_ - 1)) return ReadData();
  return 0xFF;
}

void Mpu401Emulator::WritePort(uint16_t address, uint8_t value) {
  EnsureOpen();
  if (fd_ < 0 || !baseKnown_) return;
  if (address == statusAddress_) {
    WriteCommand(value);
  } else if (address == static_cast<uint16_t>(statusAddress_ - 1)) {
    WriteData(value);
  }
}

size_t Mpu401Emulator::WriteBlock(uint16_t address, const uint8_t* bytes, size_t n) {
  EnsureOpen();
  if (fd_ < 0 || !baseKnown_ || !uartMode_ || address != static_cast<uint16_t>(statusAddress_ - 1))
    return 0;
  // A held byte goes first. Writes fetch nothing: a reply goes out without a read first.
  PumpOut();
  if (fd_ < 0 || txHeld_ || n == 0) return 0;
  last_ = LastAccess::kOther;
  ssize_t written = ::write(fd_, bytes, n);
  if (written > 0) return static_cast<size_t>(written);
  if (written < 0 && !TransientError(errno)) Lose();
  return 0;
}

}  // namespace kwm::platform

#pragma once
// An MPU-401 compatible MIDI interface in UART mode, emulated on a host MIDI device: a
// byte stream opened with open(2), such as an ALSA raw MIDI device (/dev/snd/midiC1D0),
// a serial port or a pseudo-terminal.
//
// The card answers at whatever base address the program uses: the first register a
// polling driver reads is always the status register, so that read fixes the base.
// Status bit 6 is clear when the device can take a byte, bit 7 clear when a received
// byte (or a command's acknowledge) waits in the data register. Commands 0xFF (reset)
// and 0x3F (UART mode) are acknowledged with 0xFE; in UART mode a data byte goes out on
// the device and received bytes come in. A status or data read that repeats a read
// which found nothing to do blocks in poll(2) for a few milliseconds (or until the
// device is ready), so that a driver spinning on the status register uses almost no
// processor time. Behind the registers, the device is read in chunks and a run of data
// bytes can be written in one call (WriteBlock), so that a byte costs no system call of
// its own.
#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi/mpu401/port_io.hpp"

namespace kwm::platform {

class Mpu401Emulator final : public PortIo {
 public:
  // The device named by KWM_MIDI_DEVICE or, when that is unset or empty, the first
  // /dev/snd/midiC*D* that opens. Nothing is opened before the first register access.
  Mpu401Emulator();
  // The device at a given path.
  explicit Mpu401Emulator(std::string devicePath);
  // The first of these devices that opens, tried in order.
  explicit Mpu401Emulator(std::vector<std::string> candidates);
  // Closes the device and gives a terminal device its previous mode back.
  ~Mpu401Emulator() override;
  Mpu401Emulator(const Mpu401Emulator&) = delete;
  Mpu401Emulator& operator=(const Mpu401Emulator&) = delete;

  uint8_t ReadPort(uint16_t address) override;
  void WritePort(uint16_t address, uint8_t value) override;
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  // True when no device opened, or the device failed (unplugged, hung up).
  bool Absent() override;
  // In UART mode, with no byte held for a busy device: writes as much of the run as the
  // device takes at once.
  size_t WriteBlock(uint16_t address, const uint8_t* bytes, size_t n) override;

  // The path of the device in use; empty while none is open.
  const std::string& DevicePath() const { return path_; }

 private:
  enum class LastAccess { kOther, kIdleStatus, kEmptyData };

  void EnsureOpen();
  void OpenDevice(const std::string& path);
  void Lose();
  void Pump();
  void PumpOut();  // only the held output byte
  // What a blocking wait for the device waits for: a byte to fetch, room for one, or both.
  struct Awaited {
    bool input = false;
    bool output = false;
  };
  void AwaitChange(Awaited awaited);
  void DiscardInput();
  uint8_t ComputeStatus();
  uint8_t ReadStatus();
  uint8_t ReadData();
  void WriteCommand(uint8_t command);
  void WriteData(uint8_t value);

  bool fromEnvironment_;
  std::vector<std::string> candidates_;
  bool openTried_ = false;
  std::string path_;
  int fd_ = -1;
  bool readable_ = false;
  bool terminal_ = false;
  struct termios savedMode_ {};

  bool baseKnown_ = false;
  uint16_t statusAddress_ = 0;
  bool uartMode_ = false;
  bool ackPending_ = false;
  uint8_t rxBuffer_[256] = {};  // received, not yet taken from the data register
  uint16_t rxStart_ = 0;
  uint16_t rxEnd_ = 0;
  bool txHeld_ = false;
  uint8_t txByte_ = 0;
  LastAccess last_ = LastAccess::kOther;
  uint8_t lastStatus_ = 0;
};

}  // namespace kwm::platform

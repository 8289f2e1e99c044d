#pragma once
// Result codes of every format and MIDI operation, and their messages.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kwm {

// Scoped so that a code never mixes with a count or a byte; the numbers are kept, as
// messages show them ("Unknown error = 200 ! (A.SDS)").
enum class ErrorCode : uint8_t {
  kOk = 0,
  kNotSysexFile = 1,
  kNotSdsFile = 2,
  kSdsMessageCut = 3,  // a data packet that ends inside its samples
  kMissingEox = 4,
  kNotRiffFile = 11,
  kNotWaveFile = 12,
  kMissingFmt = 13,
  kMissingData = 14,
  kNotPcm = 15,
  kCantWrite = 21,
  kCantRead = 22,
  kHardwareFailure = 23,  // the device under a file failed (EIO)
  kCantSendMidi = 31,
  kCantReceiveMidi = 32,
  kReceivedNoSample = 33,
  kRefused = 34,
  kCancelled = 35,
  kHeaderRefused = 36,
  kDumpCancelled = 37,
  kIllegalMidiData = 38,
  kMidiAbort = 39,
  kMidiTimeout = 40,
  kNoAnswer = 41,
  kPacketRejected = 42,
  kNotKwmFile = 51,
  kUnknownKwmVersion = 52,
  kNotSmpFile = 61,
  kUnknownSmpVersion = 62,
  kNotAiffFile = 71,
  kMissingComm = 72,
  kMissingSound = 73,
  kUnknownCompression = 74,
  kIllegalFormat = 99,
};
// The codes keep their short names (kCantRead, ...) throughout the toolkit.
using enum ErrorCode;

// One line of the table of texts: every code with a text of its own, once.
struct ErrorText {
  ErrorCode code;
  const char* text;
};
std::span<const ErrorText> ErrorTexts();

// The message text of a code with name put in place of its first "%"; at most 255
// characters. Codes without a text get "Unknown error = <code> ! (%)".
std::string ErrorMessage(ErrorCode code, std::string_view name);

}  // namespace kwm

/*
 * Turns a result code into the message shown to the user. ErrorTexts exposes the fixed table as a
 * read-only span. ErrorMessage looks the code up in that table, puts the caller's name in place of
 * the first "%", and cuts the result to kMaxTextLength.
 */
#include "core/errors.hpp"

#include "core/text.hpp"

namespace kwm {
namespace {

// kRefused and kHeaderRefused share one text, as do kCancelled and kDumpCancelled, so the message
// alone cannot tell them apart.
constexpr ErrorText kErrorTexts[] = {
    {kNotSysexFile, "Not a MIDI non-realtime sysex file (%)."},
    {kNotSdsFile, "Not a SDS file (%)."},
    {kSdsMessageCut, "Can't read file (%). File may be truncated."},
    {kMissingEox, "Missing end-of-non-realtime mark (%)."},
    {kNotRiffFile, "Not a RIFF file (%)."},
    {kNotWaveFile, "Not a WAVE file (%)."},
    {kMissingFmt, "Missing fmt spec (%)."},
    {kMissingData, "Missing data portion (%)."},
    {kNotPcm, "Not PCM format (%)."},
    {kCantWrite, "Can't write file (%). Disk full?"},
    {kCantRead, "Can't read file (%). File may be truncated."},
    {kHardwareFailure, "Hardware failure."},
    {kCantSendMidi, "Can't send MIDI data."},
    {kCantReceiveMidi, "Can't receive MIDI data."},
    {kReceivedNoSample, "Received no sample."},
    {kRefused, "Transmission refused."},
    {kCancelled, "Transmission cancelled."},
    {kHeaderRefused, "Transmission refused."},
    {kDumpCancelled, "Transmission cancelled."},
    {kIllegalMidiData, "Illegal MIDI data (not SDS)."},
    {kMidiAbort, "Abort MIDI dump."},
    {kMidiTimeout, "Timeout."},
    {kNoAnswer, "The sampler stopped answering (%)."},
    {kPacketRejected, "The sampler rejected packet % six times."},
    {kNotKwmFile, "Not an KWM file (%)."},
    {kUnknownKwmVersion, "Unknown KWM version (%)."},
    {kNotSmpFile, "Not an SMP file (%)."},
    {kUnknownSmpVersion, "Unknown SMP version (%)."},
    {kNotAiffFile, "Not an AIFF file (%)."},
    {kMissingComm, "Missing COMM chunk (%)."},
    {kMissingSound, "Missing SSND chunk (%)."},
    {kUnknownCompression, "Unknown AIFF-C compression (%)."},
    {kIllegalFormat, "Illegal format (%)."},
};

}  // namespace

std::span<const ErrorText> ErrorTexts() {
  return kErrorTexts;
}

std::string ErrorMessage(ErrorCode code, std::string_view name) {
  std::string text;
  // The scan does not stop at a match, so if a code were listed twice the later text would win.
  for (const auto& entry : kErrorTexts) {
    if (entry.code == code) text = entry.text;
  }
  // Codes with no entry, kOk among them, get a generic text that still holds a "%". For example,
  // code 5 with name "x" gives "Unknown error = 5 ! (x)".
  if (text.empty()) text = "Unknown error = " + std::to_string(static_cast<int>(code)) + " ! (%)";
  size_t mark = text.find('%');
  // Only the first "%" is replaced, and texts without one, such as "Timeout.", ignore the name.
  if (mark != std::string::npos) text.replace(mark, 1, name);
  // The cut comes after substitution, so a long name can push the end of the text off.
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  return text;
}

}  // namespace kwm

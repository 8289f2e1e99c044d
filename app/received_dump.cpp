/*
 * Turns a dump that the receiver ended into the text shown after "Error: ", and copies the fields
 * that a stored file keeps from a dump header into a fresh header. The two functions share no
 * state and can be called in either order.
 */
#include "app/received_dump.hpp"

#include "core/errors.hpp"

namespace kwm {

std::string ReceiveFailureMessage(ReceiveFailure failure, const SampleHeader& dumpHeader) {
  switch (failure) {
    case ReceiveFailure::kCancelled:
      return ErrorMessage(kDumpCancelled, "");
    case ReceiveFailure::kNoHeader:
      return ErrorMessage(kReceivedNoSample, "");
    case ReceiveFailure::kStalled:
      return "Timeout. No data packet for 2 seconds.";
    case ReceiveFailure::kUnstorableHeader:
      // The width and length of the dump take the place of a file name, so 24 bits and 1000
      // samples read "MIDI: 24 bits, 1000 samples".
      return ErrorMessage(kIllegalFormat, "MIDI: " + std::to_string(dumpHeader.bits) +
                                              " bits, " + std::to_string(dumpHeader.length) +
                                              " samples");
    case ReceiveFailure::kNone:
      break;
  }
  // kNone reaches this line through its break and gets the generic can't-receive message.
  return ErrorMessage(kCantReceiveMidi, "");
}

SampleHeader HeaderOfDump(const SampleHeader& dumpHeader) {
  SampleHeader header;
  // Fields that are not copied below, the note among them, keep what InitSampleHeader gives them.
  InitSampleHeader(header);
  header.channel = dumpHeader.channel;
  header.number = dumpHeader.number;
  header.bits = dumpHeader.bits;
  header.rate = dumpHeader.rate;
  header.length = dumpHeader.length;
  header.loopStart = dumpHeader.loopStart;
  header.loopEnd = dumpHeader.loopEnd;
  header.loopType = dumpHeader.loopType;
  return header;
}

}  // namespace kwm

#pragma once
// What kwmrecv and the page make of a dump that arrived: the message of a dump that
// failed, and the header of the file that keeps one that came whole.
#include <string>

#include "core/sample_header.hpp"
#include "sds/sds_receiver.hpp"

namespace kwm {

// The text after "Error: " for a dump the receiver ended.
std::string ReceiveFailureMessage(ReceiveFailure failure, const SampleHeader& dumpHeader);

// A fresh header with the dump's channel, number, bits, rate, length and loop; the note
// and the destination's width rules are the caller's.
SampleHeader HeaderOfDump(const SampleHeader& dumpHeader);

}  // namespace kwm

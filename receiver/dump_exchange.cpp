#include "receiver/dump_exchange.hpp"

namespace kwm {

ExchangeStep DumpExchange::Take(std::span<const uint8_t> message, double now) {
  return Follow(receiver_.Take(message, now));
}

ExchangeStep DumpExchange::Tick(double now) {
  return Follow(receiver_.Tick(now));
}

ExchangeStep DumpExchange::Follow(const ReceiveStep& step) {
  if (step.complete) return Complete(step);
  ExchangeStep out;
  out.reply = step.reply;
  if (step.failure != ReceiveFailure::kNone) {
    out.end = ExchangeEnd::kAfterReply;
    out.result = {LinkEnd::kFailed, step.failure, kOk};
    return out;
  }
  headerToStore_ = step.headerTaken;
  samplesToStore_ = step.samples;
  return out;
}

ExchangeStep DumpExchange::Store() {
  const bool header = headerToStore_;
  const uint16_t samples = samplesToStore_;
  headerToStore_ = false;
  samplesToStore_ = 0;
  if (header) {
    const ErrorCode code = sink_.Begin(receiver_.Header());
    if (code != kOk) return SinkFailed(code);
  }
  if (samples > 0) {
    const ErrorCode code = sink_.Take(receiver_.Samples());
    if (code != kOk) return SinkFailed(code);
  }
  return {};
}

ExchangeStep DumpExchange::SinkFailed(ErrorCode code) {
  ExchangeStep out;
  out.cancel = receiver_.Cancel();
  out.end = ExchangeEnd::kNow;
  out.result = {LinkEnd::kSinkFailed, ReceiveFailure::kNone, code};
  return out;
}

// The last packet's ACK waits until the sink has its samples and is finished: a sampler
// that hears it takes the sample for saved. Should the sink fail (or the user end the
// dump with the packet), the sampler hears a CANCEL for that packet instead.
ExchangeStep DumpExchange::Complete(const ReceiveStep& step) {
  lastCancel_ = SdsHandshake(step.reply[2], kSubIdCancel, step.reply[4]);
  ExchangeStep out;
  out.end = ExchangeEnd::kNow;
  ErrorCode code = kOk;
  if (step.samples > 0) code = sink_.Take(receiver_.Samples());
  if (code == kOk && interrupted_ && interrupted_()) {
    out.cancel = lastCancel_;
    out.result = kAbortedByUser;
    return out;
  }
  if (code == kOk) code = sink_.Finish();
  if (code != kOk) {
    out.cancel = lastCancel_;
    out.result = {LinkEnd::kSinkFailed, ReceiveFailure::kNone, code};
    return out;
  }
  // The sample is saved whatever becomes of the ACK.
  out.reply = step.reply;
  return out;
}

}  // namespace kwm

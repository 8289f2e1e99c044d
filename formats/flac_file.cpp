// FLAC files through libFLAC: 4 to 32 bits, any channel count, decoded and encoded frame
// by frame. The header is read here from STREAMINFO and the Vorbis comments (TITLE: the
// name, COMMENT: the note, LOOPSTART and LOOPEND: the first and last sample of the loop,
// LOOPTYPE: FWD or ALT); libFLAC decodes the frames from the start of the file again.
#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <memory>
#include <string>
#include <cstring>
#include <string_view>

#include "core/codec.hpp"
#include "formats/format_table.hpp"
#include "formats/formats.hpp"

namespace kwm {
namespace {

constexpr uint8_t kMinFlacBits = 4;
constexpr uint32_t kStreamInfoSize = 34;
constexpr uint8_t kStreamInfoType = 0;
constexpr uint8_t kVorbisCommentType = 4;
constexpr uint32_t kCompressionLevel = 5;  // the flac command's default
// Longest comment kept; longer ones (pictures, lyrics) are passed over.
constexpr uint32_t kLongestComment = 2 * kMaxTextLength;

uint32_t Be24(const uint8_t* p) {
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

uint32_t Le32At(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

DataLayout FlacLayout(const SampleHeader& header) {
  DataLayout layout;
  layout.bits = header.bits;
  layout.bytes = ContainerBytes(header.bits);
  layout.twosComplement = true;
  return layout;
}

void SettleFlacHeader(SampleHeader& header) {
  if (header.bits < kMinFlacBits) header.bits = kMinFlacBits;
}

// STREAMINFO: rate (20 bits), channels - 1 (3), bits - 1 (5), total samples (36).
ErrorCode TakeStreamInfo(const uint8_t* info, SampleHeader& header) {
  const uint8_t* p = info + 10;
  const uint32_t rate = uint32_t{p[0]} << 12 | uint32_t{p[1]} << 4 | p[2] >> 4;
  const uint8_t channels = static_cast<uint8_t>(((p[2] >> 1) & 7) + 1);
  const uint8_t bits = static_cast<uint8_t>(((p[2] & 1) << 4 | p[3] >> 4) + 1);
  const uint64_t total = uint64_t{p[3] & 0x0Fu} << 32 | uint32_t{p[4]} << 24 |
                         uint32_t{p[5]} << 16 | uint32_t{p[6]} << 8 | p[7];
  // A total of 0 means "unknown"; the caller tells an empty stream from one that did not
  // state its length by the frames after the metadata.
  if (bits < kMinFlacBits || total > INT32_MAX) return kIllegalFormat;
  header.rate = static_cast<int32_t>(rate);
  header.channels = channels;
  header.bits = bits;
  header.length = static_cast<int32_t>(total);
  header.stored = FlacLayout(header);
  header.stored.channels = channels;
  header.stored.format = &kFlacFormat;
  return kOk;
}

bool ParsePoint(std::string_view text, int32_t& point) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), point);
  return error == std::errc{} && end == text.data() + text.size() && point >= 0;
}

// One "NAME=value" comment into the header; names are case-insensitive.
void TakeComment(std::string_view comment, SampleHeader& header, int32_t (&loop)[2]) {
  const size_t equals = comment.find('=');
  if (equals == std::string_view::npos) return;
  char name[16] = {};
  if (equals >= sizeof name) return;
  for (size_t i = 0; i < equals; ++i) {
    const char c = comment[i];
    name[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const std::string_view key(name, equals);
  const std::string_view value = comment.substr(equals + 1);
  if (key == "TITLE") header.name.Assign(value);
  if (key == "COMMENT") header.note.Assign(value);
  if (key == "LOOPSTART" && !ParsePoint(value, loop[0])) loop[0] = -1;
  if (key == "LOOPEND" && !ParsePoint(value, loop[1])) loop[1] = -1;
  if (key == "LOOPTYPE") header.loopType = value == "ALT" ? LoopAlternating : LoopForward;
}

// The comments of a VORBIS_COMMENT block of `size` bytes at the file's position.
ErrorCode ReadComments(File& file, uint32_t size, SampleHeader& header, int32_t (&loop)[2]) {
  const int64_t end = file.Position() + size;
  uint8_t field[4];
  if (file.Read(field, 4) < 4) return kCantRead;
  if (!file.Seek(file.Position() + Le32At(field))) return kCantRead;  // the vendor string
  if (file.Read(field, 4) < 4) return kCantRead;
  const uint32_t count = Le32At(field);
  char comment[kLongestComment];
  for (uint32_t i = 0; i < count && file.Position() < end; ++i) {
    if (file.Read(field, 4) < 4) return kCantRead;
    const uint32_t length = Le32At(field);
    if (length > end - file.Position()) return kIllegalFormat;
    if (length > kLongestComment) {
      if (!file.Seek(file.Position() + length)) return kCantRead;
      continue;
    }
    if (file.Read(comment, length) < length) return kCantRead;
    TakeComment(std::string_view(comment, length), header, loop);
  }
  return kOk;
}

ErrorCode ReadFlac(File& file, SampleHeader& header, SmpExtras& extras) {
  InitSmpExtras(extras, header);
  return ReadFlacHeader(file, header);
}

// The sink's samples as libFLAC takes them: right-justified, one int32 each.
void ToIntegers(const SampleBlock& block, uint8_t bits, FLAC__int32* out) {
  const int shift = 32 - bits;
  const uint16_t* words = block.words;
  const uint16_t* lows = block.lows;
  if (!block.wide) {
    for (size_t i = 0; i < block.count; ++i) {
      out[i] = static_cast<int32_t>(uint32_t{words[i]} << 16) >> shift;
    }
    return;
  }
  for (size_t i = 0; i < block.count; ++i) {
    out[i] = static_cast<int32_t>(uint32_t{words[i]} << 16 | lows[i]) >> shift;
  }
}

// n decoded samples of `bits` bits into the block from `at` on: left-justified, the low
// halves only for samples of more than 16 bits.
void FromIntegers(const FLAC__int32* in, size_t n, uint8_t bits, SampleBlock& block, size_t at) {
  const int shift = 32 - bits;
  uint16_t* words = block.words + at;
  uint16_t* lows = block.lows + at;
  if (!block.wide) {
    for (size_t i = 0; i < n; ++i) {
      words[i] = static_cast<uint16_t>(static_cast<uint32_t>(in[i]) << shift >> 16);
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint32_t sample = static_cast<uint32_t>(in[i]) << shift;
    words[i] = static_cast<uint16_t>(sample >> 16);
    lows[i] = static_cast<uint16_t>(sample);
  }
}

class FlacReader final : public BlockReader {
 public:
  FlacReader(File& file, const SampleHeader& header) : file_(file), header_(header) {
    frame_ = std::make_unique<FLAC__int32[]>(FLAC__MAX_BLOCK_SIZE);
    if (decoder_ == nullptr || !file_.Seek(0)) return;
    FLAC__stream_decoder_set_md5_checking(decoder_.get(), false);
    opened_ = FLAC__stream_decoder_init_stream(decoder_.get(), ReadBytes, nullptr, nullptr,
                                               nullptr, nullptr, TakeFrame, nullptr, NoteError,
                                               this) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
  }

  ErrorCode Read(SampleBlock& block, uint16_t n) override {
    block.wide = header_.bits > 16;
    uint16_t got = 0;
    while (got < n) {
      if (used_ == count_ && !NextFrame()) return kCantRead;
      const uint32_t take = std::min<uint32_t>(n - got, count_ - used_);
      FromIntegers(current_ + used_, take, header_.bits, block, got);
      got = static_cast<uint16_t>(got + take);
      used_ += take;
    }
    block.count = n;
    return kOk;
  }

  bool AtEnd() override { return ended_ && used_ == count_; }
  int64_t FailedPosition(int32_t samplesRead) const override { return samplesRead; }

 private:
  struct DecoderDelete {
    void operator()(FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete(d); }
  };

  // Decodes frames until one holds samples; false at the end of the stream or an error.
  bool NextFrame() {
    used_ = count_ = 0;
    while (opened_ && !failed_ && !ended_ && count_ == 0) {
      if (!FLAC__stream_decoder_process_single(decoder_.get())) failed_ = true;
      ended_ = FLAC__stream_decoder_get_state(decoder_.get()) ==
               FLAC__STREAM_DECODER_END_OF_STREAM;
    }
    return count_ > 0 && !failed_;
  }

  static FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                 size_t* bytes, void* self) {
    auto& reader = *static_cast<FlacReader*>(self);
    *bytes = reader.file_.Read(buffer, *bytes);
    return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                      : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
  }

  // One decoded frame: the kept channel, or the rounded average of all (as the codec mixes).
  static FLAC__StreamDecoderWriteStatus TakeFrame(const FLAC__StreamDecoder*,
                                                  const FLAC__Frame* frame,
                                                  const FLAC__int32* const channels[],
                                                  void* self) {
    auto& reader = *static_cast<FlacReader*>(self);
    const DataLayout& stored = reader.header_.stored;
    const uint32_t samples = frame->header.blocksize;
    // A frame that disagrees with STREAMINFO belongs to no sample this header describes.
    if (frame->header.channels != stored.channels ||
        frame->header.bits_per_sample != reader.header_.bits) {
      reader.failed_ = true;
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    FLAC__int32* out = reader.frame_.get();
    if (stored.take != kMixChannels) {
      // libFLAC keeps the frame until the next one is decoded, which is after its last
      // sample was taken.
      reader.current_ = channels[stored.take - 1];
    } else {
      reader.current_ = out;
      const int64_t n = stored.channels;
      for (uint32_t i = 0; i < samples; ++i) {
        int64_t sum = 0;
        for (uint32_t c = 0; c < stored.channels; ++c) sum += channels[c][i];
        const int64_t twice = 2 * sum + n;
        out[i] = static_cast<FLAC__int32>(twice >= 0 ? twice / (2 * n)
                                                     : -((-twice + 2 * n - 1) / (2 * n)));
      }
    }
    reader.count_ = samples;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  // A damaged frame would be skipped by libFLAC: the samples would no longer be exact.
  static void NoteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
    static_cast<FlacReader*>(self)->failed_ = true;
  }

  File& file_;
  const SampleHeader& header_;
  std::unique_ptr<FLAC__StreamDecoder, DecoderDelete> decoder_{FLAC__stream_decoder_new()};
  std::unique_ptr<FLAC__int32[]> frame_;  // the mix of the current frame's channels
  const FLAC__int32* current_ = nullptr;   // the current frame's samples, one channel
  uint32_t count_ = 0;
  uint32_t used_ = 0;
  bool opened_ = false;
  bool failed_ = false;
  bool ended_ = false;
};

class FlacWriter final : public BlockWriter {
 public:
  explicit FlacWriter(const WriterTarget& target) : target_(target) {}
  ~FlacWriter() override { FLAC__metadata_object_delete(comments_); }

  ErrorCode Begin() override {
    const SampleHeader& header = target_.header;
    FLAC__StreamEncoder* encoder = encoder_.get();
    if (encoder == nullptr || !DescribeInComments(header)) return kCantWrite;
    FLAC__stream_encoder_set_channels(encoder, 1);
    FLAC__stream_encoder_set_bits_per_sample(encoder, header.bits);
    FLAC__stream_encoder_set_sample_rate(encoder, static_cast<uint32_t>(header.rate));
    FLAC__stream_encoder_set_compression_level(encoder, kCompressionLevel);
    // Widths and rates outside the streamable subset (above 24 bits, 31250 Hz) are FLAC too.
    FLAC__stream_encoder_set_streamable_subset(encoder, false);
    FLAC__stream_encoder_set_total_samples_estimate(encoder,
                                                    static_cast<uint64_t>(header.length));
    FLAC__StreamMetadata* metadata[] = {comments_};
    FLAC__stream_encoder_set_metadata(encoder, metadata, 1);
    const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
        encoder, WriteBytes, SeekTo, TellPosition, nullptr, this);
    if (status == FLAC__STREAM_ENCODER_INIT_STATUS_OK) return kOk;
    // A rate FLAC cannot state (0 or beyond 20 bits) gives no stream at all.
    return status == FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_SAMPLE_RATE ? kIllegalFormat
                                                                          : kCantWrite;
  }

  ErrorCode Write(const SampleBlock& block) override {
    ToIntegers(block, target_.header.bits, samples_);
    return FLAC__stream_encoder_process_interleaved(encoder_.get(), samples_, block.count)
               ? kOk
               : kCantWrite;
  }

  ErrorCode End() override {
    return FLAC__stream_encoder_finish(encoder_.get()) ? kOk : kCantWrite;
  }

 private:
  struct EncoderDelete {
    void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
  };

  // Appends NAME=value with the value's bytes as they are.
  bool AddComment(const char* name, std::string_view value) {
    char entry[kLongestComment + 16];
    const size_t nameLength = std::strlen(name);
    std::memcpy(entry, name, nameLength);
    entry[nameLength] = '=';
    std::memcpy(entry + nameLength + 1, value.data(), value.size());
    FLAC__StreamMetadata_VorbisComment_Entry comment;
    comment.length = static_cast<FLAC__uint32>(nameLength + 1 + value.size());
    comment.entry = reinterpret_cast<FLAC__byte*>(entry);
    return FLAC__metadata_object_vorbiscomment_append_comment(comments_, comment, true);
  }

  // Vorbis comments hold UTF-8 only, and libFLAC refuses any other bytes: a name or note
  // that is not UTF-8 (a sampler's Latin-1 or code page 437) is left out, not a failed file.
  bool AddText(const char* name, const Text& text) {
    const auto* bytes = reinterpret_cast<const FLAC__byte*>(text.data());
    const auto length = static_cast<unsigned>(text.size());
    if (text.empty() || !FLAC__format_vorbiscomment_entry_value_is_legal(bytes, length)) return true;
    return AddComment(name, text.view());
  }

  bool DescribeInComments(const SampleHeader& header) {
    comments_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (comments_ == nullptr) return false;
    bool ok = true;
    ok = ok && AddText("TITLE", header.name);
    ok = ok && AddText("COMMENT", header.note);
    if (IsLooped(header)) {
      ok = ok && AddComment("LOOPSTART", std::to_string(header.loopStart));
      ok = ok && AddComment("LOOPEND", std::to_string(header.loopEnd));
      ok = ok && AddComment("LOOPTYPE", header.loopType == LoopAlternating ? "ALT" : "FWD");
    }
    return ok;
  }

  static FLAC__StreamEncoderWriteStatus WriteBytes(const FLAC__StreamEncoder*,
                                                   const FLAC__byte buffer[], size_t bytes,
                                                   uint32_t, uint32_t, void* self) {
    File& file = static_cast<FlacWriter*>(self)->target_.file;
    return file.Write(buffer, bytes) == bytes ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                              : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }

  // STREAMINFO is rewritten at the end (sizes, checksum); a device cannot go back for it.
  static FLAC__StreamEncoderSeekStatus SeekTo(const FLAC__StreamEncoder*, FLAC__uint64 position,
                                              void* self) {
    File& file = static_cast<FlacWriter*>(self)->target_.file;
    return file.Seek(static_cast<int64_t>(position)) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                     : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
  }

  static FLAC__StreamEncoderTellStatus TellPosition(const FLAC__StreamEncoder*,
                                                    FLAC__uint64* position, void* self) {
    *position = static_cast<FLAC__uint64>(static_cast<FlacWriter*>(self)->target_.file.Position());
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
  }

  WriterTarget target_;
  std::unique_ptr<FLAC__StreamEncoder, EncoderDelete> encoder_{FLAC__stream_encoder_new()};
  FLAC__StreamMetadata* comments_ = nullptr;
  FLAC__int32 samples_[kMaxBlockSamples] = {};
};

std::unique_ptr<BlockReader> OpenFlacReader(File& file, const SampleHeader& header, uint16_t) {
  return std::make_unique<FlacReader>(file, header);
}

std::unique_ptr<BlockWriter> OpenFlacWriter(const WriterTarget& target) {
  return std::make_unique<FlacWriter>(target);
}

// Only decoding tells how many bytes the frames take.
int64_t UnknownDataBytes(const SampleHeader&) {
  return -1;
}

}  // namespace

const FormatDescriptor kFlacFormat = [] {
  FormatDescriptor f;
  f.tags[0] = "FLA";
  f.tags[1] = "FLAC";
  f.readable = true;
  f.writable = true;
  f.readHeader = ReadFlac;
  f.settleHeader = SettleFlacHeader;
  f.layout = FlacLayout;
  f.openReader = OpenFlacReader;
  f.openWriter = OpenFlacWriter;
  f.statedDataBytes = UnknownDataBytes;
  f.holds.texts = true;
  f.holds.loop = true;
  f.keepsName = true;
  f.shows.texts = true;
  f.shows.loop = true;
  f.shows.channels = true;
  return f;
}();

ErrorCode ReadFlacHeader(File& file, SampleHeader& header) {
  InitSampleHeader(header);
  header.note = Text();  // the file's COMMENT: empty in a file without one
  header.loopType = LoopOff;
  uint8_t magic[4];
  if (file.Read(magic, sizeof magic) < sizeof magic) return kCantRead;
  if (std::memcmp(magic, "fLaC", 4) != 0) return kIllegalFormat;
  int32_t loop[2] = {-1, -1};
  bool infoSeen = false;
  for (bool last = false; !last;) {
    uint8_t block[4];
    if (file.Read(block, sizeof block) < sizeof block) return kCantRead;
    last = (block[0] & 0x80) != 0;
    const uint8_t type = block[0] & 0x7F;
    const uint32_t size = Be24(block + 1);
    const int64_t next = file.Position() + size;
    if (next > file.Size()) return kCantRead;
    if (type == kStreamInfoType && !infoSeen) {
      uint8_t info[kStreamInfoSize];
      if (size < kStreamInfoSize || file.Read(info, sizeof info) < sizeof info) {
        return kIllegalFormat;
      }
      if (ErrorCode e = TakeStreamInfo(info, header); e != kOk) return e;
      infoSeen = true;
    } else if (type == kVorbisCommentType) {
      if (ErrorCode e = ReadComments(file, size, header, loop); e != kOk) return e;
    }
    if (!file.Seek(next)) return kCantRead;
  }
  if (!infoSeen) return kIllegalFormat;
  // A total of 0 with frames after it: a stream that has no length to state before its
  // data. Without frames it is an empty sample (what libFLAC writes for one).
  if (header.length == 0 && file.Position() < file.Size()) return kIllegalFormat;
  if (loop[0] >= 0 && loop[0] <= loop[1]) {
    if (header.loopType == LoopOff) header.loopType = LoopForward;  // no LOOPTYPE: forward
    header.loopStart = loop[0];
    header.loopEnd = loop[1];
  } else {
    header.loopType = LoopOff;
    header.loopStart = 0;
    header.loopEnd = LastSampleOf(header.length);
  }
  return kOk;
}

}  // namespace kwm

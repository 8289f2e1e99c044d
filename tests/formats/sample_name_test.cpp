// Sample names in every format that keeps one: WAV (LIST INFO chunk, INAM entry), AIFF
// (NAME chunk), KWM, SMP (a 30-character field) and FLAC (TITLE), written and read back,
// carried through every pair of formats, and read from damaged chunks without harm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/format_table.hpp"
#include "tests/formats/chunk_files.hpp"
#include "tests/support/format_fixture.hpp"
#include "tests/support/library_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace kwm::test {
namespace {

const std::vector<uint16_t> kWords = {0x1234, 0x8000, 0x7FFF, 0x0000, 0xFEDC};

SampleHeader Named(std::string_view name) {
  SampleHeader header;
  InitSampleHeader(header);
  header.name = name;
  header.bits = 16;
  header.rate = 22050;
  header.length = static_cast<int32_t>(kWords.size());
  header.loopType = LoopOff;
  header.loopEnd = header.length - 1;
  return header;
}

std::string Characters127() {
  std::string name;
  for (int i = 0; i < 127; ++i) name += i % 9 == 8 ? ' ' : static_cast<char>('A' + i % 26);
  return name;
}

std::string HighBytes() {
  std::string name;
  for (int c = 0x80; c <= 0xFF; ++c) name += static_cast<char>(c);
  return name;
}

// Names as samplers send them. An INAM entry holds the name and its NUL, so an even
// length is followed by a pad byte; a NAME chunk holds the name alone, so an odd one is.
struct NameCase {
  const char* what;
  std::string name;
  bool utf8 = true;  // else no Vorbis comment (FLAC) can hold it
};
const std::vector<NameCase>& Names() {
  static const std::vector<NameCase> names = {
      {"empty", ""},
      {"Piano C3 (even)", "Piano C3"},
      {"127 characters (odd)", Characters127()},
      {"bytes 0x80 to 0xFF (even)", HighBytes(), false},
      {"odd length", "Odd"},
  };
  return names;
}

// Every format that reads and writes files.
std::vector<const FormatDescriptor*> FileFormats() {
  std::vector<const FormatDescriptor*> formats;
  for (const FormatDescriptor* format : AllFormats()) {
    if (format->readable && format->openWriter != nullptr) formats.push_back(format);
  }
  return formats;
}

std::string Path(const TempDir& dir, std::string_view stem, const FormatDescriptor& format) {
  return dir / (std::string(stem) + "." + std::string(format.tags[0]));
}

// The name a file of the format written from a header with this name reads back as.
std::string KeptBy(const FormatDescriptor& format, const std::string& name) {
  TempDir dir;
  const std::string path = Path(dir, "KEPT", format);
  EXPECT_EQ(WriteSampleFile(path, Named(name), kWords), kOk);
  SampleHeader header;
  std::vector<uint16_t> words;
  EXPECT_EQ(ReadSampleFile(path, header, words), kOk);
  return header.name.str();
}

TEST(SampleNames, WavAndAiffKeepEveryNameWithTheSamples) {
  TempDir dir;
  for (const char* tag : {"WAV", "AIFF"}) {
    for (const NameCase& c : Names()) {
      SCOPED_TRACE(std::string(tag) + ", " + c.what);
      const std::string path = dir / (std::string("NAMED.") + tag);
      ASSERT_EQ(WriteSampleFile(path, Named(c.name), kWords), kOk);
      SampleHeader header;
      std::vector<uint16_t> words;
      ASSERT_EQ(ReadSampleFile(path, header, words), kOk);
      EXPECT_EQ(header.name.str(), c.name);
      EXPECT_EQ(words, kWords);
      EXPECT_EQ(header.length, 5);
      // The RIFF or FORM size counts the chunk and its pad byte.
      const Bytes bytes = ReadBytes(path);
      const uint32_t stated = tag == std::string("WAV")
                                  ? LongAt(bytes, 4)
                                  : uint32_t{bytes[4]} << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7];
      EXPECT_EQ(stated, bytes.size() - 8);
    }
  }
}

// The exact chunks; a sample without a name keeps the files of before, chunk for chunk.
TEST(SampleNames, ChunksOfTheNameAndNoChunkWithoutOne) {
  const Bytes data = {0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xDC, 0xFE};
  Bytes bigData;
  for (uint16_t w : kWords) AppendBig16(bigData, w);
  auto withPad = [](std::string_view text, size_t size) {
    Bytes b;
    Append(b, text);
    b.resize(size, 0);
    return b;
  };
  const Bytes wavFmt = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
  Bytes inamEven;  // the INFO list of "Piano C3": NUL and pad byte
  Append(inamEven, "INFO");
  Append(inamEven, "INAM");
  AppendLong(inamEven, 9);
  const Bytes pianoText = withPad("Piano C3", 10);
  inamEven.insert(inamEven.end(), pianoText.begin(), pianoText.end());
  Bytes inamOdd;  // of "Odd": the NUL makes the size even
  Append(inamOdd, "INFO");
  Append(inamOdd, "INAM");
  AppendLong(inamOdd, 4);
  const Bytes oddText = withPad("Odd", 4);
  inamOdd.insert(inamOdd.end(), oddText.begin(), oddText.end());

  Bytes comm;
  AppendBig16(comm, 1);
  AppendBig32(comm, 5);
  AppendBig16(comm, 16);
  for (unsigned char b : {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}) comm.push_back(b);
  Bytes ssnd(8, 0);
  ssnd.insert(ssnd.end(), bigData.begin(), bigData.end());
  Bytes nameOdd;
  Append(nameOdd, "Odd");

  const struct {
    const char* tag;
    const char* name;
    Bytes file;
  } cases[] = {
      {"WAV", "", Riff({LeChunk("fmt ", wavFmt), LeChunk("data", data)})},
      {"WAV", "Piano C3",
       Riff({LeChunk("fmt ", wavFmt), LeChunk("LIST", inamEven), LeChunk("data", data)})},
      {"WAV", "Odd", Riff({LeChunk("fmt ", wavFmt), LeChunk("LIST", inamOdd), LeChunk("data", data)})},
      {"AIFF", "", Form("AIFF", {BeChunk("COMM", comm), BeChunk("SSND", ssnd)})},
      {"AIFF", "Odd",
       Form("AIFF", {BeChunk("COMM", comm), BeChunk("NAME", nameOdd), BeChunk("SSND", ssnd)})},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " \"" + c.name + "\"");
    const std::string path = dir / (std::string("EXACT.") + c.tag);
    ASSERT_EQ(WriteSampleFile(path, Named(c.name), kWords), kOk);
    EXPECT_EQ(ReadBytes(path), c.file);
  }
}

// Padding of a fixed field (SMP pads its name with blanks, and may hold NULs) is no part
// of a name chunk; a name of padding alone writes none.
TEST(SampleNames, PaddingIsLeftOutOfTheChunk) {
  const struct {
    const char* what;
    std::string name;
    std::string read;
  } cases[] = {
      {"blanks at the end", "Pad   ", "Pad"},
      {"blanks inside stay", " a  b", " a  b"},
      {"blanks only", std::string(30, ' '), ""},
      {"ends at a NUL", std::string("ab\0cd  ", 7), "ab"},
      {"NULs only", std::string(30, '\0'), ""},
  };
  TempDir dir;
  for (const char* tag : {"WAV", "AIFF"}) {
    const std::string unnamed = dir / (std::string("UNNAMED.") + tag);
    ASSERT_EQ(WriteSampleFile(unnamed, Named(""), kWords), kOk);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tag) + ", " + c.what);
      const std::string path = dir / (std::string("PADDED.") + tag);
      ASSERT_EQ(WriteSampleFile(path, Named(c.name), kWords), kOk);
      SampleHeader header;
      std::vector<uint16_t> words;
      ASSERT_EQ(ReadSampleFile(path, header, words), kOk);
      EXPECT_EQ(header.name.str(), c.read);
      if (c.read.empty()) {
        EXPECT_EQ(ReadBytes(path), ReadBytes(unnamed));
      }
    }
  }
}

// A name of this format passed through that one reads as what that one keeps of what
// this one kept; a format that keeps no name (the descriptor says) passes none on.
TEST(SampleNames, EveryPairOfFormatsCarriesTheName) {
  const std::vector<const FormatDescriptor*> formats = FileFormats();
  TempDir dir;
  for (const NameCase& c : Names()) {
    for (const FormatDescriptor* from : formats) {
      const std::string kept = from->keepsName ? KeptBy(*from, c.name) : "";
      const std::string source = Path(dir, "SOURCE", *from);
      ASSERT_EQ(WriteSampleFile(source, Named(c.name), kWords), kOk);
      for (const FormatDescriptor* to : formats) {
        SCOPED_TRACE(std::string(c.what) + ": " + std::string(from->tags[0]) + " to " +
                     std::string(to->tags[0]));
        const std::string destination = Path(dir, "DEST", *to);
        ASSERT_EQ(ConvertWithLibrary(source, destination), kOk);
        SampleHeader header;
        std::vector<uint16_t> words;
        ASSERT_EQ(ReadSampleFile(destination, header, words), kOk);
        EXPECT_EQ(header.name.str(), to->keepsName ? KeptBy(*to, kept) : "");
      }
    }
  }
}

// What each format keeps of the names: all of them, but SMP its fixed field's 30
// characters, cut or padded with blanks as its writer does, and FLAC only names in UTF-8.
TEST(SampleNames, EachFormatKeepsAllOfTheNameButAFixedField) {
  for (const FormatDescriptor* format : FileFormats()) {
    if (!format->keepsName) continue;
    for (const NameCase& c : Names()) {
      SCOPED_TRACE(std::string(format->tags[0]) + ", " + c.what);
      std::string expected = c.name;
      if (format == &kSmpFormat) expected.resize(30, ' ');
      if (format == &kFlacFormat && !c.utf8) expected.clear();
      EXPECT_EQ(KeptBy(*format, c.name), expected);
    }
  }
  // /NAME edits a name only where the file keeps it.
  for (const FormatDescriptor* format : AllFormats()) {
    if (format->holds.texts) {
      EXPECT_TRUE(format->keepsName) << format->tags[0];
    }
  }
}

// An SMP name becomes a WAV or AIFF name without the blanks of its field.
TEST(SampleNames, SmpFieldThenAChunkWithoutItsPadding) {
  TempDir dir;
  const struct {
    std::string name;
    std::string chunkName;
  } cases[] = {
      {"Piano C3", "Piano C3"},
      {Characters127(), Characters127().substr(0, 30)},
      {"", ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(WriteSampleFile(dir / "A.KWM", Named(c.name), kWords), kOk);
    ASSERT_EQ(ConvertWithLibrary(dir / "A.KWM", dir / "B.SMP"), kOk);
    for (const char* to : {"C.WAV", "C.AIFF"}) {
      SCOPED_TRACE(c.name + " to " + to);
      ASSERT_EQ(ConvertWithLibrary(dir / "B.SMP", dir / to), kOk);
      SampleHeader header;
      std::vector<uint16_t> words;
      ASSERT_EQ(ReadSampleFile(dir / to, header, words), kOk);
      std::string expected = c.chunkName;
      while (!expected.empty() && expected.back() == ' ') expected.pop_back();
      EXPECT_EQ(header.name.str(), expected);
      ASSERT_EQ(words.size(), kWords.size());
      for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(SignalOf(words[i], TagOfPath(to), 16), SignalOf(kWords[i], kTagKwm, 16));
      }
    }
  }
}

// Vorbis comments hold UTF-8 only: a name or note in other bytes is left out of a FLAC
// file, which is written all the same; UTF-8 beyond ASCII is kept.
TEST(SampleNames, FlacKeepsUtf8TextsAndLeavesOthersOut) {
  const struct {
    const char* what;
    std::string text;
    std::string kept;
  } cases[] = {
      {"UTF-8", "Fl\xC3\xBCgel", "Fl\xC3\xBCgel"},
      {"Latin-1", "Fl\xFCgel", ""},
      {"code page 437 dots", "\xFA\xFA", ""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleHeader header = Named(c.text);
    header.note.Assign(c.text);
    ASSERT_EQ(WriteSampleFile(dir / "A.FLAC", header, kWords), kOk);
    SampleHeader read;
    read.note.Assign(kDefaultNote);  // the caller's note, which a FLAC file never takes
    std::vector<uint16_t> words;
    ASSERT_EQ(ReadSampleFile(dir / "A.FLAC", read, words), kOk);
    EXPECT_EQ(read.name.str(), c.kept);
    EXPECT_EQ(read.note.str(), c.kept);
    EXPECT_EQ(words, kWords);
  }
}

// Pieces of WAV files with names.
Bytes Entry(std::string_view id, std::string_view body, uint32_t size) {
  Bytes b;
  Append(b, id);
  AppendLong(b, size);
  Append(b, body);
  if (body.size() & 1) b.push_back(0);
  return b;
}

Bytes Entry(std::string_view id, std::string_view body) {
  return Entry(id, body, static_cast<uint32_t>(body.size()));
}

Bytes List(std::string_view type, std::initializer_list<Bytes> entries) {
  Bytes body;
  Append(body, type);
  for (const Bytes& e : entries) body.insert(body.end(), e.begin(), e.end());
  return LeChunk("LIST", body);
}

// A LIST chunk stating `size` whatever its body holds.
Bytes ListStating(uint32_t size, std::initializer_list<Bytes> entries) {
  Bytes b = List("INFO", entries);
  PutLongAt(b, 4, size);
  return b;
}

const std::string_view kPiano("Piano C3\0", 9);

TEST(SampleNames, WavNameWhereverTheListSitsAndWhateverElseItHolds) {
  const Bytes fmt = Fmt(1, 1, 16);
  const Bytes data = LeChunk("data", Words16({7, -7, 300}));
  const Bytes inam = Entry("INAM", kPiano);
  const struct {
    const char* what;
    Bytes file;
    std::string name;
  } cases[] = {
      {"no LIST: no name, as always", Riff({fmt, data}), ""},
      {"before the data", Riff({fmt, List("INFO", {inam}), data}), "Piano C3"},
      {"after the data", Riff({fmt, data, List("INFO", {inam})}), "Piano C3"},
      {"before the format chunk", Riff({List("INFO", {inam}), fmt, data}), "Piano C3"},
      {"after other entries of odd sizes",
       Riff({fmt, data, List("INFO", {Entry("ISFT", std::string_view("Lavf\0", 5)),
                                      Entry("ICMT", "x"), inam})}),
       "Piano C3"},
      {"after a LIST of another type",
       Riff({fmt, List("adtl", {Entry("labl", "nope")}), data, List("INFO", {inam})}), "Piano C3"},
      {"a list of another type holding INAM", Riff({fmt, List("adtl", {inam}), data}), ""},
      {"the first of two", Riff({fmt, List("INFO", {inam}), data, List("INFO", {Entry("INAM", "B")})}),
       "Piano C3"},
      {"after an INFO list without INAM",
       Riff({fmt, List("INFO", {Entry("IART", "me")}), data, List("INFO", {inam})}), "Piano C3"},
      {"without its NUL", Riff({fmt, List("INFO", {Entry("INAM", "Bare")}), data}), "Bare"},
      {"ended by a NUL", Riff({fmt, List("INFO", {Entry("INAM", std::string_view("ab\0cd", 5))}), data}),
       "ab"},
      {"of 300 characters: the first 255",
       Riff({fmt, List("INFO", {Entry("INAM", std::string(300, 'n'))}), data}), std::string(255, 'n')},
      {"with its blanks", Riff({fmt, List("INFO", {Entry("INAM", " x ")}), data}), " x "},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(c.file, "WAV");
    ASSERT_EQ(d.code, kOk) << c.what;
    EXPECT_EQ(d.header.name.str(), c.name) << c.what;
    EXPECT_EQ(d.samples, (std::vector<int64_t>{7, -7, 300})) << c.what;
  }
}

// Damaged lists give no name and never cost the samples.
TEST(SampleNames, DamagedListsReadAsNoName) {
  const Bytes fmt = Fmt(1, 1, 16);
  const Bytes data = LeChunk("data", Words16({7, -7, 300}));
  const Bytes inam = Entry("INAM", kPiano);
  const Bytes list = List("INFO", {inam});
  Bytes cutInsideTheName = Riff({fmt, data, list});
  cutInsideTheName.resize(cutInsideTheName.size() - 6);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"list size beyond the file", Riff({fmt, data, ListStating(0xFFFFFFF0, {inam})})},
      {"list size one beyond the file", Riff({fmt, data, ListStating(23, {inam})})},
      {"file cut inside the name", cutInsideTheName},
      {"INAM size beyond the list", Riff({fmt, List("INFO", {Entry("INAM", kPiano, 200)}), data})},
      {"INAM size beyond 32 bits", Riff({fmt, List("INFO", {Entry("INAM", kPiano, 0xFFFFFFFF)}), data})},
      {"entry before INAM beyond the list",
       Riff({fmt, List("INFO", {Entry("ISFT", "abcd", 0x7FFFFFFF), inam}), data})},
      {"list size 0", Riff({fmt, LeChunk("LIST", Bytes{}), data})},
      {"list size 2", Riff({fmt, LeChunk("LIST", Bytes{'I', 'N'}), data})},
      {"INAM size 0", Riff({fmt, List("INFO", {Entry("INAM", "", 0)}), data})},
      {"zero-size entries only", Riff({fmt, List("INFO", {Entry("ISFT", ""), Entry("ICMT", ""),
                                                          Entry("IART", "")}),
                                       data})},
      {"a thousand empty entries before INAM", [&] {
         Bytes body;
         Append(body, "INFO");
         for (int i = 0; i < 1000; ++i) {
           const Bytes e = Entry("ICMT", "");
           body.insert(body.end(), e.begin(), e.end());
         }
         body.insert(body.end(), inam.begin(), inam.end());
         return Riff({fmt, data, LeChunk("LIST", body)});
       }()},
      {"entry head cut by the list's end", Riff({fmt, data, ListStating(8, {inam})})},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(c.file, "WAV");
    ASSERT_EQ(d.code, kOk) << c.what;
    EXPECT_EQ(d.header.name.str(), "") << c.what;
    EXPECT_EQ(d.samples, (std::vector<int64_t>{7, -7, 300})) << c.what;
  }
}

TEST(SampleNames, AiffNameChunkWhereverItSits) {
  const Bytes comm = Comm(1, 2, 16);
  const Bytes ssnd = Ssnd(0, Bytes{0x12, 0x34, 0xFF, 0xFE});
  Bytes nameBeyondTheFile = BeChunk("NAME", Bytes{'P', 'i', 'a', 'n', 'o'});
  nameBeyondTheFile[7] = 50;
  const struct {
    const char* what;
    Bytes file;
    std::string name;
  } cases[] = {
      {"no NAME", Form("AIFF", {comm, ssnd}), ""},
      {"before the sound", Form("AIFF", {comm, BeChunk("NAME", Bytes{'O', 'd', 'd'}), ssnd}), "Odd"},
      {"after the sound", Form("AIFF", {comm, ssnd, BeChunk("NAME", Bytes{'O', 'd', 'd'})}), "Odd"},
      {"in AIFF-C", Form("AIFC", {Comm(1, 2, 16, "NONE"), BeChunk("NAME", Bytes{'C'}), ssnd}), "C"},
      {"the first of two",
       Form("AIFF", {BeChunk("NAME", Bytes{'A'}), comm, ssnd, BeChunk("NAME", Bytes{'B'})}), "A"},
      {"ended by a NUL", Form("AIFF", {comm, BeChunk("NAME", Bytes{'a', 0, 'b'}), ssnd}), "a"},
      {"of size 0", Form("AIFF", {comm, BeChunk("NAME", Bytes{}), ssnd}), ""},
      {"size beyond the file", Form("AIFF", {comm, ssnd, nameBeyondTheFile}), ""},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(c.file, "AIFF");
    ASSERT_EQ(d.code, kOk) << c.what;
    EXPECT_EQ(d.header.name.str(), c.name) << c.what;
    EXPECT_EQ(d.samples, (std::vector<int64_t>{0x1234, -2})) << c.what;
  }
}

}  // namespace
}  // namespace kwm::test

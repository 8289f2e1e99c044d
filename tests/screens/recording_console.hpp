#pragma once
// A console for the screen tests that keeps, beside the lines, every Write call with the
// attribute it was written in, so that colours and the split into calls can be checked.
#include <string>
#include <vector>

#include "platform/console.hpp"

namespace kwm::test {

class RecordingConsole final : public platform::Console {
 public:
  struct WriteCall {
    int row;
    std::string text;
    uint8_t attribute;
  };
  struct CellPaint {
    int row, column, count;
    uint8_t attribute;
    bool operator==(const CellPaint&) const = default;
  };

  void Write(std::string_view text) override {
    lines.back() += std::string(text);
    writes.push_back({CursorRow(), std::string(text), attribute});
  }
  void EndLine() override { lines.emplace_back(); }
  void ClearToEndOfLine() override {}
  uint8_t Attribute() const override { return attribute; }
  void SetAttribute(uint8_t a) override { attribute = a; }
  void SetCellAttributes(int row, int column, int count, uint8_t a) override {
    paints.push_back({row, column, count, a});
  }
  int CursorRow() const override { return static_cast<int>(lines.size()); }
  bool IsMonochrome() const override { return false; }
  bool IsInteractive() const override { return true; }
  void Flush() override {}

  // The finished lines: everything before the cursor's (empty) line.
  std::vector<std::string> FinishedLines() const { return {lines.begin(), lines.end() - 1}; }

  std::vector<std::string> lines{std::string()};
  std::vector<WriteCall> writes;
  std::vector<CellPaint> paints;
  uint8_t attribute = 7;
};

}  // namespace kwm::test

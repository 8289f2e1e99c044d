#pragma once
// The console on standard output. On a terminal it draws PC attributes as ANSI colours
// and repaints cells it wrote earlier; otherwise it writes plain text only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.hpp"

namespace kwm::platform {

class TerminalConsole final : public Console {
 public:
  // fd: where the output goes; interactive: draw colours and cursor moves;
  // monochrome: the user asked for no colour.
  TerminalConsole(int fd, bool interactive, bool monochrome);
  ~TerminalConsole() override;

  void Write(std::string_view text) override;
  void EndLine() override;
  void ClearToEndOfLine() override;
  uint8_t Attribute() const override { return attribute_; }
  void SetAttribute(uint8_t attribute) override { attribute_ = attribute; }
  void SetCellAttributes(int row, int column, int count, uint8_t attribute) override;
  int CursorRow() const override { return static_cast<int>(rows_.size()); }
  bool IsMonochrome() const override { return monochrome_; }
  bool IsInteractive() const override { return interactive_; }
  void Flush() override;

  // The escape sequence that selects a PC attribute (exposed for tests).
  static std::string SelectSequence(uint8_t attribute, bool monochrome);

 private:
  // One screen column per glyph: the texts drawn over (banner, help lines) are all
  // single-width characters.
  struct Cell {
    std::string glyph;
    uint8_t attribute;
  };
  struct ScreenSize {
    int columns = 0;  // 0 when unknown
    int rows = 0;
  };
  ScreenSize QueryScreenSize() const;
  void Emit(std::string_view bytes);
  void SelectAttribute(uint8_t attribute);

  int fd_;
  bool interactive_;
  bool monochrome_;
  uint8_t attribute_ = kAttrNormal;
  int shownAttribute_ = -1;              // attribute the terminal currently draws with
  std::vector<std::vector<Cell>> rows_;  // rows written so far; the last is the cursor's
  std::string out_;
};

}  // namespace kwm::platform

#pragma once
// The text console as the programs see it: a PC text screen with colour attributes.
#include <cstdint>
#include <string_view>

namespace kwm::platform {

// PC text attributes the programs use.
inline constexpr uint8_t kAttrNormal = 7;        // light grey on black
inline constexpr uint8_t kAttrDarkGrey = 8;      // rule lines
inline constexpr uint8_t kAttrBright = 15;       // highlighted help words
inline constexpr uint8_t kAttrBarBlue = 23;      // progress bar, light grey on blue
inline constexpr uint8_t kAttrBarRed = 71;       // progress bar, light grey on red
inline constexpr uint8_t kAttrBarReverse = 112;  // progress bar, black on light grey

class Console {
 public:
  virtual ~Console() = default;
  // Writes text at the cursor in the current attribute. Each call's text is judged whole
  // for control codes (see ToDisplayText).
  virtual void Write(std::string_view text) = 0;
  virtual void EndLine() = 0;
  virtual void ClearToEndOfLine() = 0;
  virtual uint8_t Attribute() const = 0;
  virtual void SetAttribute(uint8_t attribute) = 0;
  // Recolours count cells of a row from column on (both counted from 1) without
  // changing their characters. Only rows written by this run are reachable.
  virtual void SetCellAttributes(int row, int column, int count, uint8_t attribute) = 0;
  // Row of the cursor, counted from 1 at the first line this run wrote.
  virtual int CursorRow() const = 0;
  // True when the user asked for no colour.
  virtual bool IsMonochrome() const = 0;
  // True when the console draws colours (a terminal); false for plain redirected output.
  virtual bool IsInteractive() const = 0;
  virtual void Flush() = 0;
};

}  // namespace kwm::platform

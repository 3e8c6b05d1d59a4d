// Tables of text in aligned columns. Columns are as wide as the widest cell
// seen so far, measured in terminal columns (colour escapes take none, East
// Asian wide characters take two), so a table printed in batches stays
// aligned from one batch to the next.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

class Table {
 public:
  virtual ~Table() = default;
  // Adds one row. A cell holding line feeds spreads over several lines, the
  // other cells of the row being blank on the continuation lines.
  virtual void Add(const std::vector<std::string>& row) = 0;
  // Prints the header (at the first call only) and the rows added since the
  // last call.
  virtual void Print() = 0;
};

class PrintableTable : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers);

  void Add(const std::vector<std::string>& row) override;
  void Print() override;

 private:
  void printLine(const std::vector<std::string>& cells, bool header);

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<size_t> maxSizes_;
  std::vector<std::vector<std::string>> rows_;
};

// The text without its colour escapes: ESC "[", up to two digits optionally
// followed by ";" and up to two digits, then "m", "K" or "|".
std::string StripColorEscapes(std::string_view text);

// The number of terminal columns `text` takes.
size_t DisplayWidth(std::string_view text);

}  // namespace terminal

#include "sdk/terminal/table.h"

#include <utf8proc.h>

#include <algorithm>

#include "base/escapes.h"
#include "base/inert.h"
#include "base/strings.h"
#include "platform/console.h"
#include "sdk/terminal/ambiguous_width.h"
#include "sdk/terminal/colors.h"

namespace terminal {

namespace {

constexpr std::string_view kColumnGap = "   ";

// Characters of ambiguous width take two columns on a console that shows an
// East Asian code page; zero-width ones (combining marks, variation
// selectors) stay zero.
size_t charWidth(utf8proc_int32_t cp) {
  static const bool ambiguousIsWide = platform::EastAsianAmbiguousIsWide();
  const int width = utf8proc_charwidth(cp);
  if (width == 1 && ambiguousIsWide && IsAmbiguousWidth(static_cast<char32_t>(cp))) return 2;
  return static_cast<size_t>(std::max(0, width));
}

}  // namespace

std::string StripColorEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (size_t n = escapes::At(text, i, escapes::Set::ZeroWidth)) {
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

size_t DisplayWidth(std::string_view text) {
  std::string plain =
      text.find('\x1b') == std::string_view::npos ? std::string(text) : StripColorEscapes(text);
  size_t width = 0;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(plain.data());
  auto left = static_cast<utf8proc_ssize_t>(plain.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {
      // A byte that is not valid UTF-8 shows as one replacement character.
      width += 1;
      n = 1;
    } else {
      width += charWidth(cp);
    }
    p += n;
    left -= n;
  }
  return width;
}

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)), maxSizes_(headers_.size(), 0) {}

void PrintableTable::Add(const std::vector<std::string>& row) {
  std::vector<std::vector<std::string>> cellLines;
  size_t lineCount = 0;
  for (const std::string& cell : row) {
    // Measured as they will be shown: an escape made visible is wider.
    std::vector<std::string> lines = strs::Split(cell, "\n");
    for (std::string& l : lines) l = inert::Text(l, inert::Layout::Output);
    cellLines.push_back(std::move(lines));
    lineCount = std::max(lineCount, cellLines.back().size());
  }
  for (size_t k = 0; k < lineCount; ++k) {
    std::vector<std::string> line;
    line.reserve(cellLines.size());
    for (const auto& lines : cellLines) line.push_back(k < lines.size() ? lines[k] : std::string());
    rows_.push_back(std::move(line));
  }
}

void PrintableTable::Print() {
  // Cells beyond the headers have no column of their own and are printed
  // unpadded, so they take no part in the widths.
  auto grow = [this](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size() && i < maxSizes_.size(); ++i) {
      maxSizes_[i] = std::max(maxSizes_[i], DisplayWidth(cells[i]));
    }
  };
  for (const auto& row : rows_) grow(row);
  grow(headers_);

  if (!headerPrinted_) {
    printLine(headers_, true);
    headerPrinted_ = true;
  }
  for (const auto& row : rows_) printLine(row, false);
  rows_.clear();
}

void PrintableTable::printLine(const std::vector<std::string>& cells, bool header) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& cell = cells[i];
    if (header) {
      line += HeaderColor(cell);
    } else if (i == 0) {
      line += TableContentHeaderColor(cell);
    } else {
      line += cell;
    }
    // The last column is not padded, and neither is anything after it.
    if (i + 1 < headers_.size()) line.append(maxSizes_[i] - std::min(maxSizes_[i], DisplayWidth(cell)), ' ');
    line += kColumnGap;
  }
  line += '\n';
  writer_ << line;
}

}  // namespace terminal

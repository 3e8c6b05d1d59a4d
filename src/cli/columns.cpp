#include "cli/columns.h"

#include <algorithm>
#include <vector>

#include "base/strings.h"

namespace cli {

namespace {

constexpr size_t kPadding = 2;
constexpr size_t kMinWidth = 1;

// Width in characters: UTF-8 continuation bytes do not count.
size_t charCount(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

struct Line {
  std::vector<std::string> cells;  // tab-terminated cells
  std::string tail;                // text after the last tab
};

// Aligns column `col` over lines [begin, end), all of which have a cell there,
// then the runs of lines that have a cell in the next column, and so on. The
// runs wait on a stack of their own: a line may hold as many tabs as its
// writer chose, which no call stack should have to follow.
void alignColumns(std::vector<Line>& lines, size_t begin, size_t end,
                  std::vector<std::vector<size_t>>& widths) {
  struct run {
    size_t begin, end, col;
  };
  std::vector<run> pending{{begin, end, 0}};
  while (!pending.empty()) {
    run r = pending.back();
    pending.pop_back();
    size_t width = kMinWidth;
    for (size_t i = r.begin; i < r.end; ++i)
      width = std::max(width, charCount(lines[i].cells[r.col]) + kPadding);
    for (size_t i = r.begin; i < r.end; ++i) widths[i][r.col] = width;
    size_t i = r.begin;
    while (i < r.end) {
      if (lines[i].cells.size() <= r.col + 1) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < r.end && lines[j].cells.size() > r.col + 1) ++j;
      pending.push_back({i, j, r.col + 1});
      i = j;
    }
  }
}

}  // namespace

std::string AlignColumns(std::string_view text) {
  std::vector<std::string> raw = strs::Split(text, "\n");
  std::vector<Line> lines;
  lines.reserve(raw.size());
  for (const std::string& r : raw) {
    Line l;
    std::vector<std::string> parts = strs::Split(r, "\t");
    l.tail = parts.back();
    parts.pop_back();
    l.cells = std::move(parts);
    lines.push_back(std::move(l));
  }
  std::vector<std::vector<size_t>> widths(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) widths[i].resize(lines[i].cells.size());
  size_t i = 0;
  while (i < lines.size()) {
    if (lines[i].cells.empty()) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < lines.size() && !lines[j].cells.empty()) ++j;
    alignColumns(lines, i, j, widths);
    i = j;
  }
  std::string out;
  out.reserve(text.size() + 64);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k) out += '\n';
    for (size_t c = 0; c < lines[k].cells.size(); ++c) {
      const std::string& cell = lines[k].cells[c];
      out += cell;
      out.append(widths[k][c] - charCount(cell), ' ');
    }
    out += lines[k].tail;
  }
  return out;
}

}  // namespace cli

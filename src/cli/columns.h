// The column aligner of the help pages: a tab ends a cell; the cells of
// consecutive lines that have one are padded with blanks to the widest cell
// of that run plus two blanks (at least one column wide). Lines without a
// tab are copied unchanged and end a run.
#pragma once

#include <string>
#include <string_view>

namespace cli {

std::string AlignColumns(std::string_view text);

}  // namespace cli

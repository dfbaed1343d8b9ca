// Text in columns, aligned by the width a terminal shows (UTF-8, wide East Asian characters
// two columns), two blanks apart; the last column is not padded.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kylcfg {

using tTableRow = std::vector<std::string>;

void writeTable(std::ostream& out, const std::vector<tTableRow>& rows,
                const std::string& indent = {});

} // namespace kylcfg

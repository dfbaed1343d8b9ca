#include "text_table.h"

#include "display_width.h"

#include <algorithm>
#include <ostream>

namespace kylcfg {

void writeTable(std::ostream& out, const std::vector<tTableRow>& rows, const std::string& indent)
{
    std::vector<std::size_t> widths;
    for (const tTableRow& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    }
    for (const tTableRow& row : rows) {
        std::string line = indent;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) line += std::string(widths[i] - displayWidth(row[i]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << '\n';
    }
}

} // namespace kylcfg

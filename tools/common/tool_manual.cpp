/*
 * Looks up the entries of a tool's manual by name and splits the option names written in one
 * comma-separated string. Options are found by their long name, which is worked out from that
 * string at each lookup. The lookups return references into the manual, so the manual has to
 * outlive them.
 */
#include "tool_manual.h"

#include <stdexcept>

namespace qvtool {

namespace {

// key picks the text to compare from an entry. The first match wins, so a second entry of the same
// name is not reached.
template <typename Entry, typename Key>
const Entry& findEntry(const std::vector<Entry>& entries, const std::string& wanted, Key key)
{
    for (const Entry& entry : entries)
        if (key(entry) == wanted) return entry;
    // A name the code asks for is one it documents: anything else is a mistake in the tool.
    throw std::logic_error("the manual has no entry " + wanted);
}

} // namespace

std::vector<std::string> tOptionText::allNames() const
{
    std::vector<std::string> all;
    std::size_t start = 0;
    // "-s,--slot" has its comma at 2, which gives "-s"; start moves to 3, no comma follows, and
    // the rest is "--slot". Empty pieces, as from a doubled comma, are skipped.
    while (start <= names.size()) {
        const std::size_t comma = names.find(',', start);
        const std::size_t end = comma == std::string::npos ? names.size() : comma;
        if (end > start) all.push_back(names.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return all;
}

std::string tOptionText::longName() const
{
    const std::vector<std::string> all = allNames();
    for (const std::string& name : all)
        if (name.rfind("--", 0) == 0) return name;
    // An option with short names alone goes by its first one, and an empty names string gives an
    // empty name.
    return all.empty() ? std::string() : all.front();
}

const tOptionText& tCommandText::option(const std::string& longName) const
{
    // The name is compared with its dashes, so callers ask for "--force", not "force".
    return findEntry(options, longName, [](const tOptionText& o) { return o.longName(); });
}

const tArgumentText& tCommandText::argument(const std::string& name) const
{
    return findEntry(arguments, name, [](const tArgumentText& a) { return a.name; });
}

const tCommandText& tToolText::command(const std::string& name) const
{
    return findEntry(commands, name, [](const tCommandText& c) { return c.name; });
}

const tOptionText& tToolText::globalOption(const std::string& longName) const
{
    return findEntry(globalOptions, longName, [](const tOptionText& o) { return o.longName(); });
}

std::vector<std::string> tToolText::commandNames() const
{
    std::vector<std::string> names;
    for (const tCommandText& command : commands)
        names.push_back(command.name);
    return names;
}

} // namespace qvtool

#include "help_text.h"

#include "exit_codes.h"

#include <algorithm>
#include <sstream>

namespace qvtool {

namespace {

// The widest first column a list of entries gets; a longer entry puts its text on a line of its
// own.
constexpr std::size_t kWidestColumn = 28;

struct tEntry {
    std::string head;
    std::string text;
};

std::string optionHead(const tOptionText& option)
{
    std::string head;
    for (const std::string& name : option.allNames())
        head += (head.empty() ? "" : ", ") + name;
    if (!option.value.empty()) head += " " + option.value;
    return head;
}

// Entries as two columns: the head, then its text wrapped beside it.
void writeEntries(std::ostringstream& out, const std::string& title,
                  const std::vector<tEntry>& entries)
{
    if (entries.empty()) return;
    out << '\n' << title << ":\n";
    std::size_t column = 0;
    for (const tEntry& entry : entries)
        if (entry.head.size() + 4 <= kWidestColumn)
            column = std::max(column, entry.head.size() + 4);
    for (const tEntry& entry : entries) {
        out << "  " << entry.head;
        std::size_t at = entry.head.size() + 2;
        if (at + 2 > column) {
            out << '\n';
            at = 0;
        }
        out << std::string(column - at, ' ') << wrapped(entry.text, column, column);
    }
}

void writeParagraphs(std::ostringstream& out, const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string::npos) end = text.size();
        out << '\n' << wrapped(text.substr(start, end - start), 0, 0);
        start = end + 2;
    }
}

void writeCommonParts(std::ostringstream& out, const tToolText& tool, const char* globalsTitle)
{
    std::vector<tEntry> globals;
    for (const tOptionText& option : tool.globalOptions)
        globals.push_back({optionHead(option), option.text});
    writeEntries(out, globalsTitle, globals);
    std::vector<tEntry> codes;
    for (const tExitCodeText& code : kExitCodeTexts)
        codes.push_back({std::to_string(int(code.code)), code.meaning});
    writeEntries(out, "Exit codes (one table for kylcfg and kylpkg)", codes);
    std::vector<tEntry> environment;
    for (const tEnvironmentText& variable : tool.environment)
        environment.push_back({variable.variable, variable.text});
    writeEntries(out, "Environment", environment);
}

} // namespace

std::string wrapped(const std::string& text, std::size_t indent, std::size_t first,
                    std::size_t width)
{
    std::string out;
    std::size_t at = first;
    std::size_t start = 0;
    bool lineEmpty = true;
    while (start < text.size()) {
        if (text[start] == '\n') {
            out += '\n';
            at = 0;
            lineEmpty = true;
            ++start;
            continue;
        }
        if (text[start] == ' ') {
            ++start;
            continue;
        }
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        const std::size_t length = end - start;
        if (!lineEmpty && at + 1 + length > width) {
            out += '\n';
            at = 0;
            lineEmpty = true;
        }
        if (at < indent) {
            out += std::string(indent - at, ' ');
            at = indent;
        }
        if (!lineEmpty) {
            out += ' ';
            ++at;
        }
        out.append(text, start, length);
        at += length;
        lineEmpty = false;
        start = end;
    }
    return out + '\n';
}

std::string toolHelp(const tToolText& tool)
{
    std::ostringstream out;
    out << "Usage: " << tool.name << " COMMAND [ARGUMENTS] [OPTIONS]\n";
    writeParagraphs(out, tool.description);
    std::vector<tEntry> commands;
    for (const tCommandText& command : tool.commands)
        commands.push_back({command.name, command.summary});
    writeEntries(out, "Commands", commands);
    writeCommonParts(out, tool, "Options of every command, before or after its name");
    out << '\n' << "'" << tool.name << " COMMAND --help' tells more about a command.\n";
    return out.str();
}

std::string commandHelp(const tToolText& tool, const tCommandText& command)
{
    std::ostringstream out;
    const std::string prefix = tool.name + " " + command.name;
    for (std::size_t i = 0; i < command.usages.size(); ++i) {
        out << (i == 0 ? "Usage: " : "       ") << prefix;
        if (!command.usages[i].empty()) out << ' ' << command.usages[i];
        out << " [OPTIONS]\n";
    }
    if (command.usages.empty()) out << "Usage: " << prefix << " [OPTIONS]\n";
    writeParagraphs(out, command.description);
    std::vector<tEntry> arguments;
    for (const tArgumentText& argument : command.arguments)
        arguments.push_back({argument.name, argument.text});
    writeEntries(out, "Arguments", arguments);
    std::vector<tEntry> options;
    for (const tOptionText& option : command.options)
        options.push_back({optionHead(option), option.text});
    writeEntries(out, "Options", options);
    writeCommonParts(out, tool, "Options of every command");
    return out.str();
}

} // namespace qvtool

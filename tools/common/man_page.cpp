#include "man_page.h"

#include "exit_codes.h"

#include <cctype>
#include <sstream>

namespace qvtool {

namespace {

// Text as roff reads it literally: backslashes escaped, and a line that would start with a
// control character made plain.
std::string roffText(const std::string& text)
{
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

// The paragraphs of a text, each after .PP.
void writeParagraphs(std::ostringstream& out, const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string::npos) end = text.size();
        out << ".PP\n" << roffText(text.substr(start, end - start)) << '\n';
        start = end + 2;
    }
}

void writeOption(std::ostringstream& out, const tOptionText& option)
{
    out << ".TP\n";
    bool first = true;
    for (const std::string& name : option.allNames()) {
        out << (first ? "" : ", ") << "\\fB" << roffText(name) << "\\fR";
        first = false;
    }
    if (!option.value.empty()) out << " \\fI" << roffText(option.value) << "\\fR";
    out << '\n' << roffText(option.text) << '\n';
}

std::string upper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string manPage(const tToolText& tool, const std::string& version)
{
    std::ostringstream out;
    out << ".TH " << upper(tool.name) << " 1 \"\" \"" << roffText(version)
        << "\" \"User Commands\"\n";
    // Left-aligned and unhyphenated: option names and paths stay whole.
    out << ".ad l\n.nh\n";
    out << ".SH NAME\n" << tool.name << " \\- " << roffText(tool.summary) << '\n';
    out << ".SH SYNOPSIS\n";
    for (const tCommandText& command : tool.commands) {
        const std::vector<std::string> usages =
            command.usages.empty() ? std::vector<std::string>{""} : command.usages;
        for (const std::string& usage : usages) {
            out << ".br\n\\fB" << tool.name << ' ' << roffText(command.name) << "\\fR";
            if (!usage.empty()) out << ' ' << roffText(usage);
            out << " [\\fIOPTIONS\\fR]\n";
        }
    }
    out << ".SH DESCRIPTION\n";
    writeParagraphs(out, tool.description);
    out << ".SH COMMANDS\n";
    for (const tCommandText& command : tool.commands) {
        out << ".SS \"" << roffText(command.name) << "\"\n";
        writeParagraphs(out, command.description);
        for (const tArgumentText& argument : command.arguments)
            out << ".TP\n\\fI" << roffText(argument.name) << "\\fR\n"
                << roffText(argument.text) << '\n';
        for (const tOptionText& option : command.options)
            writeOption(out, option);
    }
    out << ".SH OPTIONS\nEvery command takes these, before or after its name.\n";
    for (const tOptionText& option : tool.globalOptions)
        writeOption(out, option);
    out << ".SH \"EXIT STATUS\"\nThe same table holds for kylcfg and kylpkg.\n";
    for (const tExitCodeText& code : kExitCodeTexts)
        out << ".TP\n.B " << int(code.code) << '\n' << roffText(code.meaning) << '\n';
    if (!tool.environment.empty()) {
        out << ".SH ENVIRONMENT\n";
        for (const tEnvironmentText& variable : tool.environment)
            out << ".TP\n.B " << roffText(variable.variable) << '\n'
                << roffText(variable.text) << '\n';
    }
    if (!tool.files.empty()) {
        out << ".SH FILES\n";
        for (const tEnvironmentText& file : tool.files)
            out << ".TP\n.I " << roffText(file.variable) << '\n' << roffText(file.text) << '\n';
    }
    if (!tool.seeAlso.empty()) {
        out << ".SH \"SEE ALSO\"\n";
        for (std::size_t i = 0; i < tool.seeAlso.size(); ++i) {
            const std::string& page = tool.seeAlso[i];
            const std::size_t open = page.find('(');
            out << ".BR " << roffText(page.substr(0, open)) << ' ' << page.substr(open)
                << (i + 1 < tool.seeAlso.size() ? " ," : "") << '\n';
        }
    }
    return out.str();
}

} // namespace qvtool

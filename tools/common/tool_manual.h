// What a tool's help, its manual page and its shell completion say: its commands, their
// arguments and options, the options every command takes, the exit codes and the environment.
// The command line is parsed with the same texts, so that the three cannot drift apart.
#pragma once

#include <string>
#include <vector>

namespace qvtool {

struct tOptionText {
    std::string names{};     // as CLI11 takes them: "-s,--slot" or "--force"
    std::string value{};     // what follows the option ("BUS:DEV.FN"); empty for a flag
    std::string text{};      // what it does
    std::string completes{}; // what a shell completes its value with: "files", "items" or the
                             // words it takes, blank-separated; empty for nothing
    bool repeatable = false;
    std::string replaces{}; // the argument the option stands for ("NAME" for --slot), if any

    // The long name with its dashes ("--slot"), or the short one of an option without one.
    std::string longName() const;
    // Every name: "-s", "--slot".
    std::vector<std::string> allNames() const;
};

struct tArgumentText {
    std::string name{};      // as the usage line writes it: NAME, TAG, PACKAGE
    std::string text{};      // what it is
    std::string completes{}; // as tOptionText::completes
    bool repeated = false;   // NAME...
    bool optional = false;
};

struct tCommandText {
    std::string name{};
    std::vector<std::string> usages{}; // the forms after "tool command", such as "NAME PACKAGE"
    std::string summary{};             // one line for the list of commands
    std::string description{};         // the paragraphs of its help (blank lines between them)
    std::vector<tArgumentText> arguments{};
    std::vector<tOptionText> options{};

    const tOptionText& option(const std::string& longName) const;
    const tArgumentText& argument(const std::string& name) const;
};

struct tEnvironmentText {
    std::string variable{};
    std::string text{};
};

struct tToolText {
    std::string name{};
    std::string summary{};     // the manual page's one-line title
    std::string description{}; // paragraphs
    std::vector<tCommandText> commands{};
    std::vector<tOptionText> globalOptions{}; // taken by every command, before or after its name
    std::vector<tEnvironmentText> environment{};
    std::vector<tEnvironmentText> files{}; // a file and what it holds
    std::vector<std::string> seeAlso{};    // other manual pages, as "kylpkg(1)"

    const tCommandText& command(const std::string& name) const;
    const tOptionText& globalOption(const std::string& longName) const;
    std::vector<std::string> commandNames() const;
};

} // namespace qvtool

#include "command_line_faults.h"

#include "nearest_word.h"
#include "word_list.h"

#include <regex>

namespace qvtool {

namespace {

// Every name of the options the command takes, the tool's global options included.
std::vector<std::string> optionNames(const tToolText& tool, const tCommandText* command)
{
    std::vector<std::string> names;
    const auto add = [&](const std::vector<tOptionText>& options) {
        for (const tOptionText& option : options)
            for (const std::string& name : option.allNames())
                names.push_back(name);
    };
    if (command != nullptr) add(command->options);
    add(tool.globalOptions);
    names.push_back("--help");
    return names;
}

// The option as its usage writes it: "--output FILE".
std::string optionUsage(const tToolText& tool, const tCommandText* command, const std::string& name)
{
    const auto find = [&](const std::vector<tOptionText>& options) -> const tOptionText* {
        for (const tOptionText& option : options)
            for (const std::string& each : option.allNames())
                if (each == name) return &option;
        return nullptr;
    };
    const tOptionText* option = command != nullptr ? find(command->options) : nullptr;
    if (option == nullptr) option = find(tool.globalOptions);
    if (option == nullptr || option->value.empty()) return name;
    return name + " " + option->value;
}

const tCommandText* commandText(const tToolText& tool, const CLI::App* chosen)
{
    if (chosen == nullptr) return nullptr;
    for (const tCommandText& command : tool.commands)
        if (command.name == chosen->get_name()) return &command;
    return nullptr;
}

// The words CLI11 could not place, from the command and from the tool's level.
std::vector<std::string> unplacedWords(const CLI::App& root, const CLI::App* chosen)
{
    std::vector<std::string> words = chosen != nullptr ? chosen->remaining() : root.remaining();
    if (chosen != nullptr)
        for (const std::string& word : root.remaining())
            words.push_back(word);
    return words;
}

std::string missingText(const CLI::App* chosen, const tToolText& tool, const tCommandText* command)
{
    if (chosen == nullptr) return "name a command: " + joinedWords(tool.commandNames());
    for (const CLI::Option* option : chosen->get_options()) {
        if (!option->get_required() || option->count() != 0) continue;
        if (option->get_positional() && command != nullptr) {
            for (const tArgumentText& argument : command->arguments)
                if (argument.name == option->get_name())
                    return argument.name + " is missing: " + argument.text;
            return option->get_name() + " is missing";
        }
        return optionUsage(tool, command, option->get_name()) + " is missing";
    }
    return "something the command needs is missing";
}

std::string unexpectedText(const CLI::App& root, const CLI::App* chosen, const tToolText& tool,
                           const tCommandText* command)
{
    const std::vector<std::string> words = unplacedWords(root, chosen);
    const std::string word = words.empty() ? std::string() : words.front();
    if (chosen == nullptr && !word.empty() && word[0] != '-')
        return notACommandText(word, tool.commandNames());
    const std::string where = tool.name + (chosen != nullptr ? " " + chosen->get_name() : "");
    if (!word.empty() && word[0] == '-')
        return notAnOptionText(word, where, optionNames(tool, command));
    std::string takes = "no more arguments";
    if (command != nullptr && !command->arguments.empty()) {
        takes.clear();
        for (const tArgumentText& argument : command->arguments)
            takes += (takes.empty() ? "" : " ") + argument.name + (argument.repeated ? "..." : "");
    }
    return "'" + word + "' is one argument too many: " + where + " takes " + takes;
}

} // namespace

std::string notACommandText(const std::string& word, const std::vector<std::string>& commands)
{
    if (const std::optional<std::string> meant = nearestWord(word, commands))
        return "'" + word + "' is not a command; did you mean '" + *meant + "'?";
    return "'" + word + "' is not a command; the commands are " + joinedWords(commands);
}

std::string notAnOptionText(const std::string& word, const std::string& where,
                            const std::vector<std::string>& options)
{
    // An option given a value with '=' is named without it.
    const std::string name = word.substr(0, word.find('='));
    std::string text = "'" + name + "' is not an option of " + where;
    if (const std::optional<std::string> meant = nearestWord(name, options))
        text += "; did you mean '" + *meant + "'?";
    return text;
}

const CLI::App* chosenCommand(const CLI::App& root)
{
    const std::vector<CLI::App*>& parsed = root.get_subcommands();
    return parsed.empty() ? nullptr : parsed.front();
}

std::string commandLineFault(const CLI::ParseError& error, const CLI::App& root,
                             const tToolText& tool)
{
    const CLI::App* chosen = chosenCommand(root);
    const tCommandText* command = commandText(tool, chosen);
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr)
        return missingText(chosen, tool, command);
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr)
        return unexpectedText(root, chosen, tool, command);
    const std::string what = error.what();
    std::smatch parts;
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
        std::regex_search(what, parts, std::regex("^(-[^:]*): [0-9]+ required (.*) missing$")))
        return parts[1].str() + " needs a value: " + optionUsage(tool, command, parts[1].str());
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr &&
        std::regex_search(what, parts, std::regex("^Could not convert: (.*) = (.*)$")))
        return parts[1].str() + ": '" + parts[2].str() + "' is not a value it takes";
    // A check of the tools' own: its sentence after the option's name.
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) return what;
    return "the command line cannot be read: " + what;
}

} // namespace qvtool

#include "bash_completion.h"

#include <sstream>

namespace qvtool {

namespace {

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string optionWords(const std::vector<tOptionText>& options)
{
    std::vector<std::string> words;
    for (const tOptionText& option : options)
        for (const std::string& name : option.allNames())
            words.push_back(name);
    return joined(words);
}

// The shell words that complete what completes names: files, item names or a list of words.
std::string completion(const std::string& completes, const std::string& function)
{
    if (completes == "files")
        return "compopt -o filenames 2>/dev/null; " + function + "_words file";
    if (completes == "items") return function + "_words items";
    if (completes.empty()) return "return 0";
    return function + "_words words \"" + completes + "\"";
}

// A case pattern of every name of the options that take a value.
std::string valuePattern(const std::vector<const tOptionText*>& options)
{
    std::vector<std::string> names;
    for (const tOptionText* option : options)
        if (!option->value.empty())
            for (const std::string& name : option->allNames())
                names.push_back(name);
    std::string pattern;
    for (const std::string& name : names)
        pattern += (pattern.empty() ? "" : "|") + name;
    return pattern;
}

} // namespace

std::string bashCompletion(const tToolText& tool)
{
    const std::string function = "_" + tool.name;
    std::vector<const tOptionText*> all;
    for (const tOptionText& option : tool.globalOptions)
        all.push_back(&option);
    for (const tCommandText& command : tool.commands)
        for (const tOptionText& option : command.options)
            all.push_back(&option);

    std::ostringstream out;
    out << "# bash completion of " << tool.name << ", written from its manual.\n\n";
    // COMPREPLY from a kind of word: files, the items the tool lists, or the words given.
    out << function << "_words()\n{\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
        << "    case $1 in\n"
        << "    file) mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n"
        << "    items) mapfile -t COMPREPLY < <(compgen -W \"$(\"${COMP_WORDS[0]}\" "
           "\"${"
        << function << "_library[@]}\" list --names 2>/dev/null)\" -- \"$cur\") ;;\n"
        << "    words) mapfile -t COMPREPLY < <(compgen -W \"$2\" -- \"$cur\") ;;\n"
        << "    esac\n}\n\n";
    out << function << "()\n{\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
        << "    local command='' position=0 i word\n"
        << "    local -a " << function << "_library=()\n"
        << "    COMPREPLY=()\n";
    // Walk the words before the one completed: the command, the arguments after it, and the
    // options that take a value with that value.
    out << "    for ((i = 1; i < COMP_CWORD; ++i)); do\n"
        << "        word=${COMP_WORDS[i]}\n"
        << "        case $word in\n";
    if (const std::string pattern = valuePattern(all); !pattern.empty()) {
        out << "        " << pattern << ")\n";
        out << "            [ \"$word\" = --library ] && " << function
            << "_library=(--library \"${COMP_WORDS[i + 1]}\")\n";
        for (const tOptionText* option : all)
            if (!option->replaces.empty()) {
                out << "            case $word in ";
                std::string names;
                for (const std::string& name : option->allNames())
                    names += (names.empty() ? "" : "|") + name;
                out << names << ") ((++position)) ;; esac\n";
            }
        out << "            ((++i)) ;;\n";
    }
    for (const tOptionText* option : all)
        if (!option->replaces.empty() && option->value.empty()) {
            std::string names;
            for (const std::string& name : option->allNames())
                names += (names.empty() ? "" : "|") + name;
            out << "        " << names << ") ((++position)) ;;\n";
        }
    out << "        -*) ;;\n"
        << "        *) if [ -z \"$command\" ]; then command=$word; else ((++position)); fi ;;\n"
        << "        esac\n"
        << "    done\n";
    // The value of an option.
    out << "    case $prev in\n";
    for (const tOptionText* option : all) {
        if (option->value.empty()) continue;
        std::string names;
        for (const std::string& name : option->allNames())
            names += (names.empty() ? "" : "|") + name;
        out << "    " << names << ") " << completion(option->completes, function)
            << "; return 0 ;;\n";
    }
    out << "    esac\n";
    const std::string globals = optionWords(tool.globalOptions);
    out << "    if [ -z \"$command\" ]; then\n"
        << "        if [[ $cur == -* ]]; then " << function << "_words words \"" << globals
        << "\"; else " << function << "_words words \"" << joined(tool.commandNames()) << "\"; fi\n"
        << "        return 0\n"
        << "    fi\n";
    out << "    case $command in\n";
    for (const tCommandText& command : tool.commands) {
        out << "    " << command.name << ")\n"
            << "        if [[ $cur == -* ]]; then " << function << "_words words \""
            << optionWords(command.options) << (command.options.empty() ? "" : " ") << globals
            << "\"; return 0; fi\n";
        if (command.arguments.empty()) {
            out << "        ;;\n";
            continue;
        }
        out << "        case $position in\n";
        for (std::size_t i = 0; i < command.arguments.size(); ++i) {
            const tArgumentText& argument = command.arguments[i];
            const bool last = i + 1 == command.arguments.size();
            out << "        " << (last && argument.repeated ? "*" : std::to_string(i)) << ") "
                << completion(argument.completes, function) << " ;;\n";
        }
        out << "        esac ;;\n";
    }
    out << "    esac\n"
        << "}\n\n"
        << "complete -F " << function << ' ' << tool.name << '\n';
    return out.str();
}

} // namespace qvtool

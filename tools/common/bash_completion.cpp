#include "bash_completion.h"

#include "word_list.h"

#include <map>
#include <set>
#include <sstream>

namespace qvtool {

namespace {

std::string optionWords(const std::vector<tOptionText>& options)
{
    std::vector<std::string> words;
    for (const tOptionText& option : options)
        for (const std::string& name : option.allNames())
            words.push_back(name);
    return joinedWords(words, " ");
}

// The shell words that set COMPREPLY for what completes names: files, item names, a list of
// words, or nothing.
std::string completion(const std::string& completes, const std::string& function)
{
    if (completes == "files")
        return "{ compopt -o filenames 2>/dev/null || true; }; " + function + "_words file";
    if (completes == "items") return function + "_words items";
    if (completes.empty()) return ":";
    return function + "_words words \"" + completes + "\"";
}

} // namespace

std::string bashCompletion(const tToolText& tool)
{
    const std::string function = "_" + tool.name;
    // Every option that takes a value, by its case pattern (the same option of several commands
    // once), and the commands in which it stands for an argument.
    std::map<std::string, const tOptionText*> valued;
    std::vector<std::string> valuedOrder;
    std::map<std::string, std::set<std::string>> replacing;
    const auto collect = [&](const tOptionText& option, const std::string& command) {
        if (option.value.empty()) return;
        const std::string pattern = joinedWords(option.allNames(), "|");
        if (valued.emplace(pattern, &option).second) valuedOrder.push_back(pattern);
        if (!option.replaces.empty()) replacing[pattern].insert(command);
    };
    for (const tOptionText& option : tool.globalOptions)
        collect(option, "");
    for (const tCommandText& command : tool.commands)
        for (const tOptionText& option : command.options)
            collect(option, command.name);

    std::ostringstream out;
    out << "# bash completion of " << tool.name << ", written from its manual.\n\n";
    // COMPREPLY from a kind of word: files, the items the tool lists, or the words given.
    out << function << "_words()\n{\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
        << "    case $1 in\n"
        << "    file) mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n"
        << "    items) mapfile -t COMPREPLY < <(compgen -W \"$(\"${COMP_WORDS[0]}\" \"${"
        << function << "_library[@]}\" list --names 2>/dev/null)\" -- \"$cur\") ;;\n"
        << "    words) mapfile -t COMPREPLY < <(compgen -W \"$2\" -- \"$cur\") ;;\n"
        << "    esac\n}\n\n";
    out << function << "()\n{\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
        << "    local command='' position=0 i word\n"
        << "    local -a " << function << "_library=()\n"
        << "    COMPREPLY=()\n";
    // The words before the one completed: the command, the arguments after it (an option that
    // stands for one counts as that argument), and the options that take a value, with it.
    out << "    for ((i = 1; i < COMP_CWORD; ++i)); do\n"
        << "        word=${COMP_WORDS[i]}\n"
        << "        case $word in\n";
    for (const std::string& pattern : valuedOrder) {
        out << "        " << pattern << ")\n";
        if (valued[pattern]->completes == "files" && valued[pattern]->longName() == "--library")
            out << "            " << function << "_library=(--library \"${COMP_WORDS[i + 1]}\")\n";
        if (const auto found = replacing.find(pattern); found != replacing.end()) {
            std::vector<std::string> commands(found->second.begin(), found->second.end());
            out << "            case $command in " << joinedWords(commands, "|")
                << ") ((++position)) ;; esac\n";
        }
        out << "            ((++i)) ;;\n";
    }
    out << "        -*) ;;\n"
        << "        *) if [ -z \"$command\" ]; then command=$word; else ((++position)); fi ;;\n"
        << "        esac\n"
        << "    done\n";
    // The value of an option.
    out << "    case $prev in\n";
    for (const std::string& pattern : valuedOrder)
        out << "    " << pattern << ") " << completion(valued[pattern]->completes, function)
            << "; return 0 ;;\n";
    out << "    esac\n";
    const std::string globals = optionWords(tool.globalOptions);
    out << "    if [ -z \"$command\" ]; then\n"
        << "        if [[ $cur == -* ]]; then " << function << "_words words \"" << globals
        << "\"; else " << function << "_words words \"" << joinedWords(tool.commandNames(), " ")
        << "\"; fi\n"
        << "        return 0\n"
        << "    fi\n";
    out << "    case $command in\n";
    for (const tCommandText& command : tool.commands) {
        const std::string options = optionWords(command.options);
        out << "    " << command.name << ")\n"
            << "        if [[ $cur == -* ]]; then " << function << "_words words \"" << options
            << (options.empty() ? "" : " ") << globals << "\"; return 0; fi\n";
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

// What kylcfg and kylpkg share: the nearest word to a slip, the sentences for a wrong command
// line, the one line of an error, text wrapped for help, and standard output that remembers why a
// write failed.
#include "command_line_faults.h"
#include "error_report.h"
#include "help_text.h"
#include "nearest_word.h"
#include "result_stream.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qvtool {
namespace {

// The cases below depend on this set: "li" finds "list" because no other command begins with it,
// and a new command could cause such a clash or a tie.
const std::vector<std::string> kCommands = {"info",  "list", "show",   "get",
                                            "watch", "diag", "update", "history"};

TEST(NearestWord, IsTheSlipsCommandOrNothing)
{
    struct Case {
        const char* word;
        const char* meant; // nullptr: no suggestion
    };
    // "upd" and "hist" are three edits from their commands, beyond the limit of 2, and are found
    // as unique beginnings. "lsit" and "gte" are one swap away. "x" may differ by one edit at
    // most, and "list" is already a command, so neither gets a suggestion.
    const Case kCases[] = {
        {"lst", "list"},   {"lsit", "list"},    {"shwo", "show"},    {"updat", "update"},
        {"upd", "update"}, {"hist", "history"}, {"wtach", "watch"},  {"inf", "info"},
        {"frob", nullptr}, {"x", nullptr},      {"list", nullptr},   {"", nullptr},
        {"gte", "get"},    {"li", "list"},      {"zzzzzz", nullptr}, {"dia", "diag"},
    };
    for (const Case& c : kCases) {
        const std::optional<std::string> meant = nearestWord(c.word, kCommands);
        if (c.meant == nullptr) {
            EXPECT_FALSE(meant.has_value()) << c.word << " -> " << meant.value_or("");
        } else {
            EXPECT_EQ(meant, std::optional<std::string>(c.meant)) << c.word;
        }
    }
}

TEST(NearestWord, TwoEquallyNearCandidatesSuggestNeither)
{
    // Each candidate is one replacement away from "sat".
    EXPECT_EQ(nearestWord("sat", {"set", "sit"}), std::nullopt);
    // Swapped neighbours count as one edit, not as two replacements.
    EXPECT_EQ(editDistance("abcd", "abdc"), 1u);
    // With an empty first word the answer comes from the table's starting row.
    EXPECT_EQ(editDistance("", "abc"), 3u);
}

TEST(CommandSentences, NameTheNearestCommandOrListThemAll)
{
    EXPECT_EQ(notACommandText("lst", kCommands), "'lst' is not a command; did you mean 'list'?");
    // Neither command is near "frob", so the sentence lists them instead.
    EXPECT_EQ(notACommandText("frob", {"build", "inspect"}),
              "'frob' is not a command; the commands are build, inspect");
    // The value after the equals sign is left out of the sentence.
    EXPECT_EQ(notAnOptionText("--tre=1", "kylcfg list", {"--tree", "--json"}),
              "'--tre' is not an option of kylcfg list; did you mean '--tree'?");
}

// A small command line: one command with a required argument and an option.
struct tSmallTool {
    // The manual and the parser below describe the same command line separately, so a name changed
    // in one has to change in the other.
    tToolText text{.name = "tool",
                   .commands = {{.name = "copy",
                                 .arguments = {{.name = "FILE", .text = "the file to copy"}},
                                 .options = {{.names = "--force", .text = "copy anyway"}}}},
                   .globalOptions = {{.names = "--json", .text = "JSON"}}};
    CLI::App app{"tool"};
    std::string file;
    bool force = false;
    bool json = false;

    tSmallTool()
    {
        // No command is accepted as well as one, so a missing command is not itself a parse error
        // here.
        app.require_subcommand(0, 1);
        app.add_flag("--json", json);
        CLI::App* copy = app.add_subcommand("copy");
        // Lets --json be given after "copy", although it belongs to the tool; the last case of the
        // test needs this.
        copy->fallthrough();
        copy->add_option("FILE", file, "the file to copy")->required();
        copy->add_flag("--force", force);
    }

    std::string faultOf(std::vector<std::string> arguments)
    {
        // The parser takes an argv of writable strings. The pointers refer to name and to the
        // by-value arguments, which both live until the parse is over. The first entry is the
        // program's name, as in main.
        std::vector<char*> pointers;
        std::string name = "tool";
        pointers.push_back(name.data());
        for (std::string& argument : arguments)
            pointers.push_back(argument.data());
        try {
            app.parse(static_cast<int>(pointers.size()), pointers.data());
        } catch (const CLI::ParseError& error) {
            // The fault is worded from both the parser's state and the manual, so it is made while
            // app still holds the failed parse.
            return commandLineFault(error, app, text);
        }
        return "";
    }
};

TEST(CommandLineFault, SaysWhatIsWrongInTheToolsOwnWords)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* fault;
    };
    const Case kCases[] = {
        {{"cpy", "a"}, "'cpy' is not a command; did you mean 'copy'?"},
        {{"copy"}, "FILE is missing: the file to copy"},
        {{"copy", "a", "b"}, "'b' is one argument too many: tool copy takes FILE"},
        {{"copy", "a", "--forse"},
         "'--forse' is not an option of tool copy; did you mean '--force'?"},
        {{"copy", "a", "--json"}, ""},
    };
    // Each case gets a fresh tool, so values parsed in one do not reach the next. The message on
    // failure needs at least one argument per case.
    for (const Case& c : kCases)
        EXPECT_EQ(tSmallTool().faultOf(c.arguments), c.fault) << c.arguments.front();
}

TEST(ErrorReport, IsOneLineOfTextOrOneJsonObject)
{
    tErrorReport report{"kylpkg", "inspect", "cannot read 'x.pkg': No such file", "check the path",
                        2};
    // Details become further members of the JSON error object, after the hint; the line of text
    // leaves them out.
    report.details["item"] = "KX16-A";
    std::ostringstream text;
    writeErrorReport(text, report, false);
    EXPECT_EQ(text.str(), "kylpkg inspect: cannot read 'x.pkg': No such file; check the path\n");
    std::ostringstream json;
    writeErrorReport(json, report, true);
    EXPECT_EQ(json.str(), "{\"error\":{\"command\":\"inspect\",\"message\":\"cannot read 'x.pkg': "
                          "No such file\",\"hint\":\"check the path\",\"item\":\"KX16-A\"},"
                          "\"exitCode\":2}\n");
}

TEST(Wrapped, BreaksAtBlanksWithinTheWidthAndIndentsEveryLine)
{
    // "  one two" takes 9 of the 10 columns. "three" and "four" would need 12 together with the
    // indent, so they are parted.
    EXPECT_EQ(wrapped("one two three four", 2, 0, 10), "  one two\n  three\n  four\n");
    // A word longer than the width gets its own line uncut.
    EXPECT_EQ(wrapped("averyveryverylongword x", 0, 0, 8), "averyveryverylongword\nx\n");
    // A line end in the text is kept. The first line gets no indent here, as the third argument
    // already equals it.
    EXPECT_EQ(wrapped("a\nb", 4, 4, 20), "a\n    b\n");
}

TEST(ResultStream, KeepsTheFirstFailureAndDropsWhatFollows)
{
    std::string written;
    int calls = 0;
    tResultStream stream([&](const char* bytes, std::size_t count) -> std::optional<tWriteFailure> {
        ++calls;
        // The first write succeeds and the second fails, so a third call would show that the
        // stream had not stopped.
        if (calls == 2) return tWriteFailure{true, "Broken pipe"};
        written.append(bytes, count);
        return std::nullopt;
    });
    stream << "first" << std::flush;
    stream << "second" << std::flush;
    stream << "third" << std::flush;
    EXPECT_EQ(written, "first");
    // The third flush did not reach the write function.
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(stream.failure().has_value());
    EXPECT_TRUE(stream.failure()->closedPipe);
    EXPECT_TRUE(stream.fail());
}

TEST(ResultStream, WritesLongOutputWhole)
{
    std::string written;
    tResultStream stream([&](const char* bytes, std::size_t count) -> std::optional<tWriteFailure> {
        written.append(bytes, count);
        return std::nullopt;
    });
    // 20 lines of 1001 bytes make 20020, far more than the 4096-byte buffer. Four full buffers go
    // out on the way, and the flush sends the remaining 3636 bytes.
    const std::string line(1000, 'x');
    for (int i = 0; i < 20; ++i)
        stream << line << '\n';
    stream.flush();
    EXPECT_EQ(written.size(), 20u * 1001u);
    EXPECT_FALSE(stream.failure().has_value());
}

} // namespace
} // namespace qvtool

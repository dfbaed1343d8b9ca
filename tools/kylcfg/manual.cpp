#include "manual.h"

namespace kylcfg {

namespace {

using qvtool::tOptionText;

const char* const kSlotText =
    "the items at this PCI location, written as lspci takes it: bus:device.function in "
    "hexadecimal, where any part may be left out (03: is every item on bus 3, 03:04 every "
    "function of device 4 there, .1 function 1 anywhere)";

tOptionText slotOption(const char* text)
{
    return {.names = "-s,--slot", .value = "BUS:DEV.FN", .text = text, .replaces = "NAME"};
}

tOptionText kindOption()
{
    return {.names = "--kind",
            .value = "KIND",
            .text = "only items of this kind: host-card, switchbox or system-controller (\"host "
                    "card\" with a blank is the same); give it again for more kinds",
            .completes = "host-card switchbox system-controller",
            .repeatable = true};
}

tOptionText sortOption()
{
    return {.names = "--sort",
            .value = "ORDER",
            .text = "name: in natural order of the names, KX16-2 before KX16-10 (the default); "
                    "pci: by PCI location, items without one last",
            .completes = "name pci"};
}

} // namespace

const qvtool::tToolText& kylcfgManual()
{
    static const qvtool::tToolText manual{
        .name = "kylcfg",
        .summary = "a configuration host for the KYL bus-extension link",
        .description =
            "kylcfg loads the expert library as any configuration host does (by path, then "
            "createKylConfixExpert and Initialize), reaches it through the host interfaces "
            "alone, and lists, shows, watches, diagnoses and updates the devices of the link.\n\n"
            "Results go to standard output. Notes (the progress of an update, what a command "
            "waits for, what watch watches) go to standard error, and --quiet leaves them out. "
            "Every error is one line on standard error that names the operation, the item and "
            "the result code, and what to do where that is clear. An item whose properties "
            "cannot be read gets such a line of its own, and the others are still shown.",
        .commands =
            {
                {.name = "info",
                 .summary = "The expert's identity and the library loaded.",
                 .description = "Shows the expert's display name, version, id and class "
                                "identifier, and the path of the library loaded."},
                {.name = "list",
                 .summary = "One line per item: name, kind, PCI location, model, firmware.",
                 .description =
                     "Lists the items: name, kind, PCI location (bus:device.function, as lspci "
                     "writes it), model and, where the item has one, its firmware version. With "
                     "--tree the items are grouped: host cards, then each chassis with the "
                     "switchboxes and system controllers in its slots, in slot order, then the "
                     "items in no chassis.",
                 .options =
                     {
                         {.names = "--tree",
                          .text = "group the items: host cards, each chassis with what sits in "
                                  "its slots, the rest"},
                         {.names = "--names", .text = "only the items' names, one per line"},
                         sortOption(),
                         kindOption(),
                         {.names = "-s,--slot", .value = "BUS:DEV.FN", .text = kSlotText},
                     }},
                {.name = "show",
                 .usages = {"NAME...", "--all", "-s BUS:DEV.FN", "--kind KIND"},
                 .summary = "Each item's property bag, one line per tag.",
                 .description =
                     "Shows the property bag of each item named, or of every item that --all, "
                     "--slot or --kind selects: one line per tag with the tag in hexadecimal, "
                     "its name, the type and the value (strings quoted, GUIDs in registry form, "
                     "timestamps in ISO 8601 UTC).",
                 .arguments = {{.name = "NAME",
                                .text = "an item, as list names it",
                                .completes = "items",
                                .repeated = true,
                                .optional = true}},
                 .options =
                     {
                         {.names = "--all", .text = "every item"},
                         {.names = "-s,--slot", .value = "BUS:DEV.FN", .text = kSlotText},
                         kindOption(),
                         sortOption(),
                     }},
                {.name = "get",
                 .usages = {"NAME TAG...", "-s BUS:DEV.FN TAG..."},
                 .summary = "Some tags of an item, brought up to date.",
                 .description =
                     "Asks the expert for the tags of one item (GetItemAttributes). A value the "
                     "expert fetches in the background is announced on standard error, waited "
                     "for through its change notice and then shown.",
                 .arguments = {{.name = "NAME", .text = "the item", .completes = "items"},
                               {.name = "TAG",
                                .text = "a tag as a number (0x1D009000) or by the name show "
                                        "prints (ChassisText, EntrySlotPath[0])",
                                .repeated = true}},
                 .options =
                     {
                         slotOption("the item at this PCI location (bus:device.function in "
                                    "hexadecimal), in place of NAME; it must name one item"),
                         {.names = "--no-defer",
                          .text = "fetch every value now instead of letting the expert defer "
                                  "it"},
                         {.names = "--timeout",
                          .value = "SECONDS",
                          .text = "how long to wait for a deferred value's change notice "
                                  "(default 10)"},
                     }},
                {.name = "watch",
                 .summary = "One line per change notice, with the tags that changed.",
                 .description =
                     "Shows each change notice the expert sends: the local time, the kind and "
                     "the items; after each one it reads the items' property bags again and "
                     "shows every tag whose value differs from the bag it saw before, with the "
                     "old and the new value. It ends on Ctrl-C, after --count notices or after "
                     "--timeout seconds.",
                 .options =
                     {
                         {.names = "--count", .value = "N", .text = "end after this many notices"},
                         {.names = "--timeout",
                          .value = "SECONDS",
                          .text = "end after this many seconds"},
                     }},
                {.name = "diag",
                 .usages = {"NAME", "-s BUS:DEV.FN"},
                 .summary = "Run an item's diagnostic.",
                 .description = "Runs the item's diagnostic (RunDiagnostic) and shows its result "
                                "code by name.",
                 .arguments = {{.name = "NAME", .text = "the item", .completes = "items"}},
                 .options =
                     {
                         slotOption("the item at this PCI location (bus:device.function in "
                                    "hexadecimal), in place of NAME; it must name one item"),
                         {.names = "--flag",
                          .value = "N",
                          .text = "the diagnostic's flag, a whole number (default 0)"},
                     }},
                {.name = "update",
                 .usages = {"NAME PACKAGE", "-s BUS:DEV.FN PACKAGE"},
                 .summary = "Update a PCIe-KX16 card's firmware from a package file.",
                 .description =
                     "Updates the card's firmware with a package that kylpkg build wrote, and "
                     "follows the update to its end: in a terminal one line on standard error "
                     "shows the state and the seconds so far. In a terminal it first asks "
                     "whether to go on, unless --yes is given.\n\n"
                     "The update runs in kylcfg's own process: Ctrl-C, a request to terminate, "
                     "a closed terminal (SIGHUP, SIGQUIT, on Windows the console's close, logoff "
                     "and shutdown) are held off until it is over, and kylcfg ends then. Every "
                     "update is written to the update history (kylcfg history).",
                 .arguments =
                     {{.name = "NAME", .text = "the card", .completes = "items"},
                      {.name = "PACKAGE", .text = "the package file", .completes = "files"}},
                 .options =
                     {
                         slotOption("the card at this PCI location (bus:device.function in "
                                    "hexadecimal), in place of NAME; it must name one item"),
                         {.names = "--force",
                          .text = "install the package also when it is older than the card's "
                                  "firmware, or the same"},
                         {.names = "-y,--yes", .text = "do not ask before updating"},
                     }},
                {.name = "capture",
                 .summary = "Record what the driver libraries answer, for a replay elsewhere.",
                 .description =
                     "Loads the recording driver libraries (recorders/ beside kylcfg) in front of "
                     "the real ones and the expert behind them, makes a fixed survey through the "
                     "host interfaces (the identity, every item name and property bag, the "
                     "deferred attributes of every switchbox) and writes every driver call with "
                     "its arguments and answer to FILE, JSON lines a person can read. "
                     "QVKYL_SIM_TOPOLOGY=FILE replays it through the simulated system. It never "
                     "updates firmware.",
                 .options =
                     {
                         {.names = "-o",
                          .value = "FILE",
                          .text = "the capture file to write",
                          .completes = "files"},
                         {.names = "--drivers",
                          .value = "DIR",
                          .text = "the directory of the real driver libraries (by default where "
                                  "the system keeps them: Windows' system directory; on Linux "
                                  "the program's directory, LD_LIBRARY_PATH and the system's "
                                  "library directories)",
                          .completes = "files"},
                         {.names = "--watch",
                          .value = "SECONDS",
                          .text = "also wait this many seconds for chassis changes"},
                         {.names = "--with-diagnostics",
                          .text = "also run each host card's diagnostic"},
                     }},
                {.name = "history",
                 .summary = "Every firmware update kylcfg ran.",
                 .description =
                     "Shows every firmware update kylcfg ran, oldest first: when it started, the "
                     "item, the firmware before and the package's version, the package file and "
                     "its CRC, the result and how long it took. An update during which kylcfg "
                     "ended (a crash, a power failure) has the result \"unknown\". The history "
                     "lives in the user's state directory; this command needs no expert."},
            },
        .globalOptions =
            {
                {.names = "--json",
                 .text = "output as JSON, one document per command (one object per line for "
                         "watch); errors as one JSON object on standard error"},
                {.names = "--library",
                 .value = "FILE",
                 .text = "the expert library to load; by default libqvkylcfe.so (qvkylcfe.dll) "
                         "beside kylcfg, and on POSIX also in the lib directory beside its bin",
                 .completes = "files"},
                {.names = "-q,--quiet", .text = "results and errors only, no notes"},
                {.names = "-v,--verbose", .text = "more detail in notes (watch names its items)"},
                {.names = "--version",
                 .text = "kylcfg's version, and the expert library it would load with its "
                         "version"},
                {.names = "-h,--help", .text = "this help, or a command's"},
            },
        .environment =
            {
                {"QVKYL_SIM_TOPOLOGY",
                 "with the simulated KYL system: the topology file it holds; saving the file "
                 "while kylcfg runs is a chassis change"},
                {"QVKYL_SIM_FIRMWARE_STATE",
                 "with the simulated KYL system: the file in which cards keep the firmware an "
                 "update gave them"},
                {"XDG_STATE_HOME",
                 "where the update history lives (default ~/.local/state; on Windows too, "
                 "where it is set)"},
                {"LOCALAPPDATA", "where the update history lives on Windows without "
                                 "XDG_STATE_HOME"},
            },
        .files =
            {
                {"$XDG_STATE_HOME/kylcfg/history.jsonl",
                 "the update history, one JSON object per line (on Windows "
                 "%LOCALAPPDATA%\\kylcfg\\history.jsonl); each line is written whole and synced "
                 "before the update goes on"},
            },
        .seeAlso = {"kylpkg(1)"},
    };
    return manual;
}

} // namespace kylcfg

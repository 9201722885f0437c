/*
 * Shapes the help texts of zentab and turns down a wrong command or option name before the option
 * library parses. The formatter has to be installed before commands are added, and FinishHelp run
 * after them, since it walks the finished command tree and gives each path found in a table its
 * footer. CheckCommandLine then reads the raw arguments, and nullopt lets the parser go on. The
 * help command stores an action in the context, which the caller runs once parsing has succeeded.
 * Both ways of telling an unknown command share the same lookup, name list and suggestion helpers.
 */
#include "CliHelp.h"

#include "NearestNames.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace ZentabCli {

namespace {

/// Option names as one writes them, "-q, --quiet", without the option library's marks of
/// flags that set false ("--tga{false}").
class CHelpFormatter : public CLI::Formatter {
public:
    // The library keeps names without dashes, so the separator brings them: the first name gets
    // "-" or "--", a later one ", -" or ", --". Short names come first. make_option_opts calls
    // this too, to name the options an option excludes.
    std::string make_option_name(const CLI::Option* opt, bool positional) const override {
        if (positional) {
            return opt->get_name(true, false);
        }
        std::string names;
        for (const std::string& name : opt->get_snames()) {
            names += (names.empty() ? "-" : ", -") + name;
        }
        for (const std::string& name : opt->get_lnames()) {
            names += (names.empty() ? "--" : ", --") + name;
        }
        return names;
    }

    // What follows the name in the help: a text set on the option itself replaces everything, else
    // value kind, default and exclusions are joined in that order. Each part starts with its own
    // space, because the result is put directly behind the name.
    std::string make_option_opts(const CLI::Option* opt) const override {
        if (!opt->get_option_text().empty()) {
            return " " + opt->get_option_text();
        }
        std::string text;
        // A positional argument has neither short nor long names. Its value kind is left out, but
        // its default is still shown.
        const bool positional = opt->get_lnames().empty() && opt->get_snames().empty();
        if (opt->get_expected_max() > 0) { // a flag takes no value
            if (!positional) {
                text += " " + ValueText(opt->get_type_name());
            }
            if (!opt->get_default_str().empty()) {
                text += " (default: " + opt->get_default_str() + ")";
            }
        }
        // excludes() of the library marks both options, so declaring it on --verbose is enough:
        // --verbose shows "(not with -q, --quiet)" and --quiet names --verbose in turn.
        if (!opt->get_excludes().empty()) {
            std::string others;
            for (const CLI::Option* other : opt->get_excludes()) {
                others += (others.empty() ? "" : ", ") + make_option_name(other, false);
            }
            text += " (not with " + others + ")";
        }
        return text;
    }

private:
    /// "TEXT:{a,b}" as "a|b", "INT:INT in [0 - 60000]" as "NUMBER (0 to 60000)", "INT" as
    /// "NUMBER".
    static std::string ValueText(const std::string& type) {
        // Compiled once, on the first call. The group takes all between the braces, so
        // "TEXT:{png,tga}" gives "png,tga" and then "png|tga"; every comma becomes a bar, so a
        // choice must not contain one.
        static const std::regex choices(R"(^[A-Z]+:\{(.*)\}$)");
        // The bounds stay text and are never converted, so signs and fractions survive: "INT:INT
        // in [-5 - 5]" becomes "NUMBER (-5 to 5)".
        static const std::regex range(R"(^[A-Z]+:[A-Z]+ in \[(\S+) - (\S+)\]$)");
        std::smatch match;
        if (std::regex_match(type, match, choices)) {
            std::string list = match[1];
            std::replace(list.begin(), list.end(), ',', '|');
            return list;
        }
        if (std::regex_match(type, match, range)) {
            return "NUMBER (" + match[1].str() + " to " + match[2].str() + ")";
        }
        // A type that fits neither pattern and is no plain integer is shown as the library names
        // it, "TEXT" for instance.
        return type == "INT" || type == "UINT" ? "NUMBER" : type;
    }
};

/// How a command's --help ends: its exit codes, unless it tells them itself, and examples.
struct SHelpEnd {
    const char* exitCodes; ///< null when the command's own footer tells them
    std::vector<const char*> examples;
};

/// Keyed by the command's path below zentab ("edits export"); "" is zentab itself.
const std::map<std::string, SHelpEnd>& HelpEnds() {
    // Built on the first call and kept. The keys must follow the names given to add_subcommand,
    // with one space between levels, because FinishCommand finds an entry by exactly that path; a
    // command without an entry keeps the footer it has.
    static const std::map<std::string, SHelpEnd> ends = {
        {"",
         {"Each command has exit codes of its own (zentab help <command>): 0 done, 1 the work "
          "failed, 2 a usage error; check exits 3 when the library would change.",
          {"zentab build art/interface out/menu.igcl", "zentab help build",
           "source <(zentab completion bash)"}}},
        {"build",
         {nullptr,
          {"zentab build art/interface out/menu.igcl",
           "zentab build art/large out/world.lgcl --source png -q --fail-on warning",
           "zentab build art/interface out/menu.igcl -q --report - --depfile out/menu.d"}}},
        {"check",
         {nullptr,
          {"zentab check art/interface out/menu.igcl",
           "zentab check art/interface out/menu.igcl -q --report - --fail-on warning"}}},
        {"watch",
         {nullptr,
          {"zentab watch art/interface out/menu.igcl",
           "zentab watch art/interface out/menu.igcl -q --export out/menu-textures"}}},
        {"lint",
         {nullptr,
          {"zentab lint art/interface", "zentab lint art/large --kind large --fail-on warning",
           "zentab lint art/interface --report - > lint.json"}}},
        {"info",
         {"Exit codes: 0 the library was printed; 1 it could not be opened or read, or "
          "standard output could not be written; 2 a usage error (a bad option, an unknown "
          "library kind, an unusable password file).",
          {"zentab info out/menu.igcl", "zentab info out/menu.igcl --json > menu.json"}}},
        {"export",
         {"Exit codes: 0 every texture was written; 1 the library could not be opened or read, "
          "or a PNG file could not be written; 2 a usage error (a bad option, a missing "
          "directory above out-dir, an unusable password file).",
          {"zentab export out/menu.igcl out/menu-textures",
           "zentab export out/world.lgcl out/world-textures --password-file secret.txt"}}},
        {"convert",
         {"Exit codes: 0 the PNG file was written; 1 the image could not be read or the PNG "
          "file written; 2 a usage error (a bad option, a missing output directory, an output "
          "refused without --force).",
          {"zentab convert art/interface/100-ok.tga ok.png",
           "zentab convert art/interface/200-icon.ktr icon.png --format 16-alpha"}}},
        {"edits",
         {"Exit codes: 0 done; 1 the library could not be opened, read or saved, or the edits "
          "file could not be written; 2 a usage error (a bad option, a malformed edits file, a "
          "missing output directory, a refused output).",
          {"zentab edits export out/menu.igcl menu-edits.json",
           "zentab edits import out/menu.igcl menu-edits.json"}}},
        {"edits export",
         {"Exit codes: 0 the edits file was written; 1 the library could not be opened or read, "
          "or the edits file could not be written; 2 a usage error (a bad option, a missing "
          "output directory, an output refused without --force).",
          {"zentab edits export out/menu.igcl menu-edits.json",
           "zentab edits export out/menu.igcl - | less"}}},
        {"edits import",
         {"Exit codes: 0 the library was saved; 1 it could not be opened, read or saved; 2 a "
          "usage error (a bad option, a malformed edits file).",
          {"zentab edits import out/menu.igcl menu-edits.json",
           "zentab edits export old.igcl e.json && zentab edits import new.igcl e.json"}}},
        {"diff",
         {"Exit codes: 0 the libraries are the same; 1 they differ; 2 trouble (a library that "
          "cannot be opened or read, a wrong password, libraries of two kinds, output that "
          "could not be written, a bad option).",
          {"zentab diff old/menu.igcl out/menu.igcl",
           "zentab diff old/menu.igcl out/menu.igcl --images review && xdg-open review/index.html",
           "git config diff.zentab.textconv \"zentab diff --textconv\""}}},
        {"version",
         {"Exit codes: 0 the version was printed; 1 standard output could not be written.",
          {"zentab version", "zentab version | cut -d' ' -f2"}}},
        {"completion",
         {"Exit codes: 0 the script was printed; 1 standard output could not be written; 2 an "
          "unknown shell.",
          {"source <(zentab completion bash)", "zentab completion zsh > \"${fpath[1]}/_zentab\"",
           "zentab completion fish > ~/.config/fish/completions/zentab.fish"}}},
        {"help",
         {"Exit codes: 0 the help was printed; 2 an unknown command.",
          {"zentab help", "zentab help build", "zentab help edits import"}}},
    };
    return ends;
}

// All direct sub-commands in the order they were added. The filter that accepts everything is
// needed: without one the library returns the commands parsed so far, which are none before
// parsing. The cast reaches the overload that gives pointers FinishCommand can change.
std::vector<CLI::App*> Subcommands(const CLI::App& app) {
    return const_cast<CLI::App&>(app).get_subcommands([](CLI::App*) { return true; });
}

// Looks one level down and compares exactly, case included; null when there is none. Callers go
// down a path such as "edits export" word by word.
CLI::App* FindSubcommand(const CLI::App& app, const std::string& name) {
    for (CLI::App* sub : Subcommands(app)) {
        if (sub->get_name() == name) {
            return sub;
        }
    }
    return nullptr;
}

std::vector<std::string> SubcommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : Subcommands(app)) {
        names.push_back(sub->get_name());
    }
    return names;
}

/// "; did you mean 'a' or 'b'?" for the names nearest to word, or "".
std::string Suggestion(const std::string& word, const std::vector<std::string>& candidates,
                       const char* quote) {
    // The first name is tested before the last, so a single one gets the lead-in: "; did you mean
    // 'a'?". Three give "; did you mean 'a', 'b' or 'c'?". Commands are quoted with an apostrophe,
    // options with an empty text.
    const std::vector<std::string> nearest = NearestNames(word, candidates);
    std::string text;
    for (size_t i = 0; i < nearest.size(); ++i) {
        text += std::string(i == 0                    ? "; did you mean "
                            : i + 1 == nearest.size() ? " or "
                                                      : ", ") +
                quote + nearest[i] + quote;
    }
    // Empty stays empty, without a lone question mark; CheckCommandLine tests for that to print
    // its hint about --help instead.
    return text.empty() ? text : text + "?";
}

// Handles the children before looking up the command itself, so that the early return for a
// command without an entry does not skip them. An empty path adds no space: "" leads to "edits",
// and that to "edits export".
void FinishCommand(CLI::App& cmd, const std::string& path) {
    for (CLI::App* sub : Subcommands(cmd)) {
        FinishCommand(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name());
    }
    const auto found = HelpEnds().find(path);
    if (found == HelpEnds().end()) {
        return;
    }
    // Starts from the command's own footer, which build and check set with their exit codes; a
    // text from the table replaces it. As the examples are appended, a second run would repeat
    // them for those two commands.
    std::string footer = cmd.get_footer();
    if (found->second.exitCodes) {
        footer = found->second.exitCodes;
    }
    footer += "\n\nExamples:";
    for (const char* example : found->second.examples) {
        footer += std::string("\n  ") + example;
    }
    cmd.footer(footer);
}

/// The command path of a command ("zentab edits export").
std::string CommandPath(const CLI::App& cmd) {
    std::string path = cmd.get_name();
    // Climbs to the root, which has no parent, putting each name in front: "export", "edits
    // export", "zentab edits export". Unlike the keys of HelpEnds, this path includes the
    // program's name.
    for (const CLI::App* parent = cmd.get_parent(); parent; parent = parent->get_parent()) {
        path = parent->get_name() + " " + path;
    }
    return path;
}

} // namespace

std::shared_ptr<CLI::FormatterBase> MakeHelpFormatter() {
    auto formatter = std::make_shared<CHelpFormatter>();
    // Width of the column with names and value kinds; a longer entry has its description on the
    // next line.
    formatter->column_width(32);
    return formatter;
}

void FinishHelp(CLI::App& app) {
    // The empty path makes the root match the entry "" and keeps "zentab" out of the paths of its
    // commands.
    FinishCommand(app, "");
}

// Puts the dashes back, so the names compare directly with what was typed. A positional argument
// has no such names and adds nothing. Options hidden from the help, like --log of check, are
// included and therefore still accepted by CheckCommandLine.
std::vector<std::string> OptionNames(const CLI::App& cmd) {
    std::vector<std::string> names;
    for (const CLI::Option* option : cmd.get_options()) {
        for (const std::string& name : option->get_snames()) {
            names.push_back("-" + name);
        }
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
        }
    }
    return names;
}

std::string ShortUsage(CLI::App& app) {
    std::string text = "Usage: zentab <command> [options] [arguments]\n\nCommands:\n";
    // The widest name has to be known before the first line is written. With "completion" (10
    // characters) as the widest, "build" is followed by 10 + 2 - 5 = 7 spaces; as no name exceeds
    // width, the subtraction cannot wrap around.
    size_t width = 0;
    for (const CLI::App* sub : Subcommands(app)) {
        width = std::max(width, sub->get_name().size());
    }
    for (const CLI::App* sub : Subcommands(app)) {
        std::string description = sub->get_description();
        // The first clause is enough for a list; --help tells the rest.
        const size_t stop = description.find_first_of(":;(");
        if (stop != std::string::npos) {
            description = description.substr(0, stop);
        }
        // A cut before "(" leaves the space that stood in front of it.
        while (!description.empty() && description.back() == ' ') {
            description.pop_back();
        }
        text += "  " + sub->get_name() + std::string(width + 2 - sub->get_name().size(), ' ') +
                description + "\n";
    }
    text += "\nzentab help <command> tells of one command, zentab --help of all.\n";
    return text;
}

void AddHelpCommand(CLI::App& app, SCommandContext& context) {
    CLI::App* cmd = app.add_subcommand("help", "Print the help of zentab, or of the command named");
    // Shared with the callbacks, because the parser fills the vector after this function has
    // returned and the action reads it later still. context and app are captured by reference and
    // must outlive the action.
    auto names = std::make_shared<std::vector<std::string>>();
    cmd->add_option("command", *names, "A command, and for edits one of its own");
    cmd->callback([&context, &app, names] {
        context.action = [&context, &app, names] {
            const CLI::App* target = &app;
            // Each word goes one level down from the command before it; without words the target
            // stays zentab itself.
            for (const std::string& name : *names) {
                const CLI::App* sub = FindSubcommand(*target, name);
                if (!sub) {
                    const std::string path = target == &app ? "zentab" : CommandPath(*target);
                    context.err << path << ": unknown command '" << name << "'"
                                << Suggestion(name, SubcommandNames(*target), "'") << "\n"
                                << path << ": the commands are ";
                    const std::vector<std::string> all = SubcommandNames(*target);
                    for (size_t i = 0; i < all.size(); ++i) {
                        context.err << (i == 0 ? "" : ", ") << all[i];
                    }
                    context.err << "\n";
                    return 2;
                }
                target = sub;
            }
            // The usage line names the whole command ("zentab edits export").
            // Through the formatter: the option library's help() of zentab itself would tell
            // of the command chosen, which is this one.
            const std::string name = target == &app ? app.get_name() : CommandPath(*target);
            // Normal mode lists the sub-commands of the target without printing the full help of
            // each, as the All mode would.
            context.out << target->get_formatter()->make_help(target, name,
                                                              CLI::AppFormatMode::Normal);
            return 0;
        };
    });
}

// Works on the raw arguments in two steps: it follows the command words to the command meant, then
// compares every option name with that command's own. It stops at the first error and leaves the
// parser's state untouched.
std::optional<int> CheckCommandLine(CLI::App& app, int argc, const char* const* argv,
                                    std::ostream& err) {
    if (argc < 2) {
        err << ShortUsage(app);
        return 2;
    }
    const CLI::App* cmd = &app;
    int i = 1;
    std::string path = "zentab";
    const std::string first = argv[1];
    // With an option first, cmd stays zentab and i stays 1, so that option is checked against
    // zentab's own. An empty first argument is looked up, not found and left to the parser, as
    // KnownCommand lets it pass too.
    if (first.empty() || first[0] != '-') {
        cmd = FindSubcommand(app, first);
        if (!cmd) {
            return std::nullopt; // told with the command list by the caller
        }
        path += " " + first;
        // From here on i is the first argument not yet used as a command word. For "zentab edits
        // export a b" it ends at 3, with path "zentab edits export".
        i = 2;
        // A group of commands (edits) needs one of its own.
        while (!Subcommands(*cmd).empty()) {
            // The end of the line reads as an empty word, so "zentab edits" alone is told that a
            // command is required instead of reading past argv.
            const std::string word = i < argc ? argv[i] : "";
            // Help for the group itself needs no further command; the parser prints it.
            if (word == "-h" || word == "--help") {
                return std::nullopt;
            }
            // An option in the place of a command is not looked up, and gets the "a command is
            // required" message rather than "unknown command".
            const CLI::App* sub =
                word.empty() || word[0] == '-' ? nullptr : FindSubcommand(*cmd, word);
            if (!sub) {
                const std::vector<std::string> names = SubcommandNames(*cmd);
                std::string all;
                for (const std::string& name : names) {
                    all += (all.empty() ? "" : ", ") + name;
                }
                if (word.empty() || word[0] == '-') {
                    err << path << ": a command is required: " << all << " (" << path
                        << " --help tells more)\n";
                } else {
                    err << path << ": unknown command '" << word << "'"
                        << Suggestion(word, names, "'") << "\n"
                        << path << ": the commands are " << all << " (" << path
                        << " --help tells more)\n";
                }
                return 2;
            }
            cmd = sub;
            path += " " + word;
            ++i;
        }
    }
    // The options of the command reached, not those of its parents: --version belongs to zentab
    // and is unknown after "build".
    const std::vector<std::string> names = OptionNames(*cmd);
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        // What follows "--" is positional even with a leading dash, so it is not compared.
        if (arg == "--") {
            break;
        }
        // Passes over plain words, a lone "-" (as in "--report -") and negative numbers such as
        // "-5". The cast is needed because isdigit is undefined for negative char values.
        if (arg.size() < 2 || arg[0] != '-' || std::isdigit(static_cast<unsigned char>(arg[1]))) {
            continue;
        }
        // "--source=png" is compared as "--source"; without "=" find returns npos and substr keeps
        // the whole argument.
        const std::string name = arg.substr(0, arg.find('='));
        if (name[1] != '-' && name.size() > 2) {
            continue; // short flags run together ("-qv"): left to the parser
        }
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            const std::string suggestion = Suggestion(name, names, "");
            err << path << ": unknown option " << name << suggestion;
            // The hint stands in for a missing suggestion, so the message ends with one or the
            // other.
            err << (suggestion.empty() ? " (" + path + " --help lists the options)" : "") << "\n";
            return 2;
        }
    }
    // Names alone were checked; missing values, missing arguments and options that exclude each
    // other are for the parser to tell.
    return std::nullopt;
}

} // namespace ZentabCli

/*
 * Turns the registered CLI11 command tree into a completion script for bash, zsh or fish. Model
 * walks the tree through Gather into a flat list of SCommandModel records, where ValueOf has
 * already settled what the arguments take. The three script writers read nothing but that list, so
 * they share no state and can be changed one at a time. CompletionScript picks the writer, and
 * AddCompletionCommand puts it behind a subcommand whose action prints the result.
 */
#include "Completion.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace ZentabCli {

namespace {

/// What a value of an option or a positional argument is, for the completion of its word.
enum class EValueKind { File, Directory, Library, Image, Json, Png, Number, Choices, Command };

// For kinds other than Choices and Command the list stays empty, and the writers complete from
// kind alone.
struct SValue {
    EValueKind kind = EValueKind::File;
    std::vector<std::string> choices; ///< for Choices and Command
};

// The names carry their dashes, short ones before long ones. The value is filled in even for a
// flag, so writers test takesValue before they use it.
struct SOptionModel {
    std::vector<std::string> names; ///< "-q", "--quiet"
    std::string description;
    bool takesValue = false;
    SValue value;
};

/// One command as the completion sees it: "build", or "edits export".
struct SCommandModel {
    // Command names joined by one space; empty for the program itself. The bash and zsh scripts
    // compare it as text with a path they build from the typed words, so both sides must join in
    // the same way.
    std::string path;
    std::string description;
    std::vector<SOptionModel> options;
    std::vector<SValue> positionals;
    std::vector<std::string> subcommands; ///< of a group of commands (edits)
    // Runs parallel to subcommands: one index means one command in both, so they must grow
    // together.
    std::vector<std::string> subcommandDescriptions;
};

std::vector<CLI::App*> Subcommands(CLI::App& app) {
    // The filter that accepts everything is needed: without a filter CLI11 returns the subcommands
    // met while parsing, not the registered ones.
    return app.get_subcommands([](CLI::App*) { return true; });
}

/// The kind of value by the argument's name: the names of the command table are few and
/// tell what they take.
SValue ValueOf(const CLI::Option& option, const std::vector<std::string>& commands) {
    SValue value;
    // CLI11 gives the first long name with its dashes for an option and the bare name for a
    // positional, which is why both spellings occur in the tests below.
    const std::string name = option.get_name();
    // Matches the type text CLI11 makes for an IsMember check, such as "TEXT:{bash,zsh,fish}", and
    // captures the part between the braces.
    static const std::regex choices(R"(^[A-Z]+:\{(.*)\}$)");
    std::smatch match;
    const std::string type = option.get_type_name();
    // Tested before the names, so a declared set of words wins over a kind derived from the name.
    // An argument that fits no branch stays File.
    if (std::regex_match(type, match, choices)) {
        value.kind = EValueKind::Choices;
        std::string list = match[1];
        size_t start = 0;
        // For "bash,zsh,fish" the commas are at 4 and 8, so start is 0, 5 and 9. The third search
        // finds no comma; npos - start then exceeds what is left, substr takes "fish" up to the
        // end, and the break ends the loop.
        for (size_t comma = list.find(','); start <= list.size(); comma = list.find(',', start)) {
            value.choices.push_back(list.substr(start, comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
    } else if (name == "source-dir" || name == "out-dir" || name == "--export") {
        value.kind = EValueKind::Directory;
    } else if (name == "library-file" || name == "library") {
        value.kind = EValueKind::Library;
    } else if (name == "image") {
        value.kind = EValueKind::Image;
    } else if (name == "output") {
        value.kind = EValueKind::Png;
    } else if (name == "edits-file" || name == "--edits" || name == "--report") {
        value.kind = EValueKind::Json;
    } else if (type.rfind("INT", 0) == 0 || type.rfind("UINT", 0) == 0) {
        value.kind = EValueKind::Number;
    } else if (name == "command") {
        value.kind = EValueKind::Command;
        value.choices = commands;
    }
    return value;
}

// Appends the model of cmd and then, depth first, those of its subcommands. The list of commands
// holds the top-level names and is passed down unchanged, because a value of kind Command offers
// those at any depth.
void Gather(CLI::App& cmd, const std::string& path, const std::vector<std::string>& commands,
            std::vector<SCommandModel>& models) {
    SCommandModel model;
    model.path = path;
    model.description = cmd.get_description();
    for (const CLI::Option* option : cmd.get_options()) {
        if (option->get_group().empty()) {
            continue; // hidden
        }
        // Neither a short nor a long name means a positional. Their order must be kept, since the
        // bash and zsh scripts use the index as the position.
        if (option->get_lnames().empty() && option->get_snames().empty()) {
            model.positionals.push_back(ValueOf(*option, commands));
            continue;
        }
        SOptionModel entry;
        for (const std::string& name : option->get_snames()) {
            entry.names.push_back("-" + name);
        }
        for (const std::string& name : option->get_lnames()) {
            entry.names.push_back("--" + name);
        }
        entry.description = option->get_description();
        entry.takesValue = option->get_expected_max() > 0; // a flag takes none
        entry.value = ValueOf(*option, commands);
        model.options.push_back(entry);
    }
    for (CLI::App* sub : Subcommands(cmd)) {
        model.subcommands.push_back(sub->get_name());
        model.subcommandDescriptions.push_back(sub->get_description());
    }
    models.push_back(model);
    for (CLI::App* sub : Subcommands(cmd)) {
        Gather(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), commands,
               models);
    }
}

// The top-level names are collected before the walk, because ValueOf may need the whole list at
// the first command visited.
std::vector<SCommandModel> Model(CLI::App& app) {
    std::vector<std::string> commands;
    for (CLI::App* sub : Subcommands(app)) {
        commands.push_back(sub->get_name());
    }
    std::vector<SCommandModel> models;
    Gather(app, "", commands, models);
    return models;
}

std::string Joined(const std::vector<std::string>& words, const std::string& separator = " ") {
    std::string text;
    for (const std::string& word : words) {
        // No separator goes before the first word: {"tga", "ktr", "png"} with "|" gives
        // "tga|ktr|png", and an empty vector gives an empty text.
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

/// The extensions of files a value takes, as a bash and fish pattern list; "" for any file.
std::vector<std::string> Extensions(EValueKind kind) {
    switch (kind) {
    case EValueKind::Library:
        return {"igcl", "lgcl"};
    case EValueKind::Image:
        return {"tga", "ktr", "png"};
    case EValueKind::Json:
        return {"json"};
    case EValueKind::Png:
        return {"png"};
    default:
        return {};
    }
}

/// The bash words that complete a value: a call of the script's helpers.
std::string BashValue(const SValue& value) {
    // The text returned runs within the script's _zentab function, so $cur is that function's
    // local variable. The helpers it calls see it too, through bash's dynamic scoping.
    switch (value.kind) {
    case EValueKind::Directory:
        return "_zentab_dirs";
    case EValueKind::Number:
        return "COMPREPLY=()";
    case EValueKind::Choices:
    case EValueKind::Command:
        return "COMPREPLY=($(compgen -W '" + Joined(value.choices) + "' -- \"$cur\"))";
    default:
        // A plain File has no extensions, which gives _zentab_files '' and so switches the
        // extension test off.
        return "_zentab_files '" + Joined(Extensions(value.kind), "|") + "'";
    }
}

// The generated _zentab first walks the typed words to find the command path, then sets that
// path's options and positionals, and last answers for an option's value, an option name or a
// positional, in this order. The value comes first, so that the word after a value-taking option
// is not taken for a positional.
std::string BashScript(const std::vector<SCommandModel>& models) {
    std::string s =
        "# bash completion for zentab (zentab completion bash)\n"
        "_zentab_dirs() {\n"
        "    local IFS=$'\\n'\n"
        "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
        "    compopt -o filenames 2>/dev/null\n"
        "}\n"
        "# Directories, and the files whose extension is one of $1 (any file when empty).\n"
        "_zentab_files() {\n"
        "    local IFS=$'\\n' f\n"
        "    COMPREPLY=()\n"
        "    for f in $(compgen -f -- \"$cur\"); do\n"
        "        if [[ -d $f || -z $1 ]] || [[ ${f##*.} =~ ^($1)$ ]]; then\n"
        "            COMPREPLY+=(\"$f\")\n"
        "        fi\n"
        "    done\n"
        "    compopt -o filenames 2>/dev/null\n"
        "}\n"
        "_zentab() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local i=1 path=\"\" word\n"
        "    # The command (and the command of a group) come first.\n"
        "    while ((i < COMP_CWORD)); do\n"
        "        word=${COMP_WORDS[i]}\n"
        "        case \"$path:$word\" in\n";
    // One case arm for each step down the tree: 'edits:export' sets path to "edits export". A word
    // that is no subcommand reaches the default arm, which leaves the loop with i at the first
    // word after the command.
    for (const SCommandModel& model : models) {
        for (const std::string& sub : model.subcommands) {
            s += "        '" + model.path + ":" + sub + "') path=\"" +
                 (model.path.empty() ? sub : model.path + " " + sub) + "\" ;;\n";
        }
    }
    s += "        *) break ;;\n"
         "        esac\n"
         "        ((i++))\n"
         "    done\n"
         "    local options=\"\" valued=\"\" positionals=()\n"
         "    case \"$path\" in\n";
    for (const SCommandModel& model : models) {
        std::vector<std::string> names;
        std::vector<std::string> valued;
        for (const SOptionModel& option : model.options) {
            names.insert(names.end(), option.names.begin(), option.names.end());
            // These names go into both lists: options is what a typed dash completes to, and
            // valued lets the counting loop skip the word that follows such an option.
            if (option.takesValue) {
                valued.insert(valued.end(), option.names.begin(), option.names.end());
            }
        }
        s += "    '" + model.path + "')\n        options='" + Joined(names) +
             "'\n        valued='" + Joined(valued) + "'\n";
        // A group has its subcommand names as its one positional. The dollar signs and inner
        // quotes are escaped so that the array holds the command unexpanded, until eval runs it
        // with the current $cur.
        if (!model.subcommands.empty()) {
            s += "        positionals=(\"COMPREPLY=(\\$(compgen -W '" + Joined(model.subcommands) +
                 "' -- \\\"\\$cur\\\"))\")\n";
        } else {
            s += "        positionals=(";
            for (const SValue& value : model.positionals) {
                std::string call = BashValue(value);
                std::string escaped;
                // The call lands in a double-quoted array element, so quotes, dollars and
                // backslashes get a backslash. Otherwise $cur would be expanded at the assignment
                // and the quotes would end the element early.
                for (const char c : call) {
                    escaped += c == '"' || c == '$' || c == '\\' ? std::string("\\") + c
                                                                 : std::string(1, c);
                }
                s += "\"" + escaped + "\" ";
            }
            s += ")\n";
        }
        s += "        ;;\n";
    }
    s += "    esac\n"
         "    # The value of an option.\n"
         "    case \"$path:$prev\" in\n";
    for (const SCommandModel& model : models) {
        for (const SOptionModel& option : model.options) {
            if (!option.takesValue) {
                continue;
            }
            std::string patterns;
            // All spellings of an option share one arm: -o and --out of a command run would give
            // 'run:-o'|'run:--out'. The path in front keeps options of the same name in different
            // commands apart.
            for (const std::string& name : option.names) {
                patterns += (patterns.empty() ? "'" : "|'") + model.path + ":" + name + "'";
            }
            s += "    " + patterns + ")\n        " + BashValue(option.value) +
                 "\n        return ;;\n";
        }
    }
    // With "--edits e.json src" typed after a command whose --edits takes a value, the loop skips
    // the first word for its dash and the second because valued lists --edits. Then src makes n 1,
    // which selects the second positional. The spaces around $valued and the word force a match of
    // whole names.
    s += "    esac\n"
         "    if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    # The n-th word that is neither an option nor an option's value.\n"
         "    local n=0 j\n"
         "    for ((j = i; j < COMP_CWORD; j++)); do\n"
         "        word=${COMP_WORDS[j]}\n"
         "        if [[ $word == -* ]]; then\n"
         "            continue\n"
         "        fi\n"
         "        if ((j > i)) && [[ \" $valued \" == *\" ${COMP_WORDS[j-1]} \"* ]]; then\n"
         "            continue\n"
         "        fi\n"
         "        ((n++))\n"
         "    done\n"
         "    if ((n < ${#positionals[@]})); then\n"
         "        eval \"${positionals[n]}\"\n"
         "    elif [[ ${#positionals[@]} -gt 0 && $path == help* ]]; then\n"
         "        COMPREPLY=()\n"
         "    fi\n"
         "}\n"
         "complete -F _zentab zentab\n";
    return s;
}

/// text inside single quotes of zsh's _arguments specs: no quote, bracket or colon.
std::string ZshText(std::string text) {
    // In an _arguments spec a bracket ends the description and a colon starts the next field, so
    // both are replaced: "a: [b]" becomes "a - (b)". A quote closes the shell string, adds an
    // escaped quote and opens the string again.
    std::string clean;
    for (const char c : text) {
        clean += c == '\''              ? std::string("'\\''")
                 : c == '[' || c == ']' ? std::string(c == '[' ? "(" : ")")
                 : c == ':'             ? std::string(" -")
                                        : std::string(1, c);
    }
    return clean;
}

std::string ZshValue(const SValue& value) {
    switch (value.kind) {
    case EValueKind::Directory:
        return "_files -/";
    case EValueKind::Number:
        // As an _arguments action, a single space means that a value is expected but there is
        // nothing to offer.
        return " ";
    case EValueKind::Choices:
    case EValueKind::Command:
        return "(" + Joined(value.choices) + ")";
    default: {
        const std::vector<std::string> extensions = Extensions(value.kind);
        return extensions.empty() ? "_files" : "_files -g \"*.(" + Joined(extensions, "|") + ")\"";
    }
    }
}

// Two passes over the models: the groups form a loop that descends through the command words, then
// the commands without subcommands get an _arguments call each.
std::string ZshScript(const std::vector<SCommandModel>& models) {
    std::string s = "#compdef zentab\n"
                    "# zsh completion for zentab (zentab completion zsh)\n"
                    "_zentab() {\n"
                    "    local cmdpath=\"\" sub\n"
                    "    while :; do\n"
                    "        case \"$cmdpath\" in\n";
    for (const SCommandModel& model : models) {
        if (model.subcommands.empty()) {
            continue;
        }
        // Take "zentab edits export f" with the cursor on f, so CURRENT is 4. The first turn
        // consumes edits and leaves 3, the second consumes export and leaves 2, and cmdpath is
        // "edits export". Shifting words and lowering CURRENT together makes f argument 1 for
        // _arguments; without that the group names would be counted as arguments.
        s += "        '" + model.path +
             "')\n            if (( CURRENT == 2 )); then\n"
             "                local -a subs; subs=(";
        for (size_t i = 0; i < model.subcommands.size(); ++i) {
            s += "'" + model.subcommands[i] + ":" + ZshText(model.subcommandDescriptions[i]) + "' ";
        }
        s += ")\n                _describe command subs; return\n            fi\n"
             "            sub=$words[2]; cmdpath=\"${cmdpath:+$cmdpath }$sub\"; shift words; (( "
             "CURRENT-- "
             ")) ;;\n";
    }
    s += "        *) break ;;\n"
         "        esac\n"
         "    done\n"
         "    case \"$cmdpath\" in\n";
    for (const SCommandModel& model : models) {
        if (!model.subcommands.empty()) {
            continue;
        }
        s += "    '" + model.path + "')\n        _arguments";
        for (const SOptionModel& option : model.options) {
            for (const std::string& name : option.names) {
                s += " \\\n            '" + name + "[" + ZshText(option.description) + "]";
                if (option.takesValue) {
                    s += ":value:" + ZshText(ZshValue(option.value));
                }
                s += "'";
            }
        }
        for (size_t i = 0; i < model.positionals.size(); ++i) {
            s += " \\\n            '" + std::to_string(i + 1) +
                 ":argument:" + ZshText(ZshValue(model.positionals[i])) + "'";
        }
        s += " ;;\n";
    }
    // zsh autoloads a #compdef file as the function's own body, so the last line has to call
    // _zentab for the very first completion to give a result.
    s += "    esac\n"
         "}\n"
         "_zentab \"$@\"\n";
    return s;
}

std::string FishText(const std::string& text) {
    // Inside single quotes fish treats a backslash as an escape before a quote or another
    // backslash, so these two characters need one.
    std::string clean;
    for (const char c : text) {
        clean += c == '\''   ? std::string("\\'")
                 : c == '\\' ? std::string("\\\\")
                             : std::string(1, c);
    }
    return clean;
}

// Unlike the other two scripts this one has no function: its lines are separate rules, each
// guarded by a condition on the words typed. The opening -f turns file names off for the program,
// and rules that want them use -F.
std::string FishScript(const std::vector<SCommandModel>& models) {
    std::string s = "# fish completion for zentab (zentab completion fish)\n"
                    "complete -c zentab -f\n";
    for (const SCommandModel& model : models) {
        // The condition that the words so far are this command's.
        std::string condition;
        if (model.path.empty()) {
            // True while no subcommand has been typed, which is where the top-level commands
            // belong.
            condition = "__fish_use_subcommand";
        } else {
            std::vector<std::string> parts;
            size_t start = 0;
            // The loop has no condition of its own and ends at the break when no space is left.
            // "edits export" gives two parts, and the condition then asks for both words to have
            // been seen.
            for (size_t space = model.path.find(' ');; space = model.path.find(' ', start)) {
                parts.push_back(model.path.substr(start, space - start));
                if (space == std::string::npos) {
                    break;
                }
                start = space + 1;
            }
            for (const std::string& part : parts) {
                condition += (condition.empty() ? "" : "; and ") +
                             std::string("__fish_seen_subcommand_from ") + part;
            }
        }
        for (size_t i = 0; i < model.subcommands.size(); ++i) {
            // The added part stops a group from offering its subcommands once one of them is
            // typed. The root needs none, since its condition turns false by itself at that point.
            const std::string guard = model.path.empty()
                                          ? condition
                                          : condition + "; and not __fish_seen_subcommand_from " +
                                                Joined(model.subcommands);
            s += "complete -c zentab -n '" + guard + "' -a " + model.subcommands[i] + " -d '" +
                 FishText(model.subcommandDescriptions[i]) + "'\n";
        }
        if (model.path.empty()) {
            continue;
        }
        for (const SOptionModel& option : model.options) {
            s += "complete -c zentab -n '" + condition + "'";
            for (const std::string& name : option.names) {
                // Two characters are a dash and a letter, so "-q" becomes -s q; a longer name
                // loses two dashes, so "--quiet" becomes -l quiet.
                s += name.size() == 2 ? " -s " + name.substr(1) : " -l " + name.substr(2);
            }
            if (option.takesValue) {
                // The flag -x demands a value and keeps file names out, while -r -F demands one
                // and lets file names in despite the -f at the top.
                if (option.value.kind == EValueKind::Choices) {
                    s += " -x -a '" + Joined(option.value.choices) + "'";
                } else if (option.value.kind == EValueKind::Directory) {
                    s += " -x -a '(__fish_complete_directories)'";
                } else if (option.value.kind != EValueKind::Number) {
                    s += " -r -F";
                } else {
                    s += " -x";
                }
            }
            s += " -d '" + FishText(option.description) + "'\n";
        }
        for (const SValue& value : model.positionals) {
            s += "complete -c zentab -n '" + condition + "'";
            const std::vector<std::string> extensions = Extensions(value.kind);
            if (value.kind == EValueKind::Directory) {
                s += " -a '(__fish_complete_directories)'";
            } else if (value.kind == EValueKind::Choices || value.kind == EValueKind::Command) {
                s += " -a '" + Joined(value.choices) + "'";
            } else if (!extensions.empty()) {
                for (const std::string& extension : extensions) {
                    s += " -a '(__fish_complete_suffix ." + extension + ")'";
                }
            } else {
                s += " -F";
            }
            s += "\n";
        }
    }
    return s;
}

} // namespace

std::string CompletionScript(CLI::App& app, const std::string& shell) {
    // Built anew on each call, so commands registered after this one are included. Any shell other
    // than bash and zsh falls through to fish; on the command line the IsMember check limits the
    // names beforehand.
    const std::vector<SCommandModel> models = Model(app);
    if (shell == "bash") {
        return BashScript(models);
    }
    if (shell == "zsh") {
        return ZshScript(models);
    }
    return FishScript(models);
}

void AddCompletionCommand(CLI::App& app, SCommandContext& context) {
    CLI::App* cmd = app.add_subcommand(
        "completion", "Print the shell completion script of zentab for bash, zsh or fish");
    // CLI11 writes into this string during parsing, after this function has returned. The copies
    // of the pointer in the lambdas keep it alive until then and until the action runs.
    auto shell = std::make_shared<std::string>();
    cmd->add_option("shell", *shell, "The shell: bash, zsh or fish")
        ->required()
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
    // Parsing just stores the action, and the script is made when that runs. Both app and context
    // are captured by reference and must outlive it.
    cmd->callback([&context, &app, shell] {
        context.action = [&context, &app, shell] {
            context.out << CompletionScript(app, *shell);
            return 0;
        };
    });
}

} // namespace ZentabCli

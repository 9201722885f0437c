/*
 * Answers a version or help request by writing to the given stream and returning exit code 0. Only
 * the first argument is examined; for anything else, such as a library path, nullopt tells the
 * caller to go on.
 */
#include "EditorCommandLine.h"

#include <string_view>

namespace Forms {

std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv, std::ostream& out) {
    // Also guards the next step: without arguments argv[1] may be null, and a string_view must not
    // be built from null.
    if (argc < 2) {
        return std::nullopt;
    }
    const std::string_view argument = argv[1];
    if (argument == "--version") {
        out << "zentab-editor " ZENTAB_VERSION "\n";
        return 0;
    }
    if (argument == "-h" || argument == "--help") {
        out << "zentab-editor: shows and edits ZivIdizo texture libraries\n"
               "Usage: zentab-editor [OPTIONS] [library]\n"
               "\n"
               "Positionals:\n"
               "  library     Library opened at start, as the kind its extension names (.igcl\n"
               "              interface, .lgcl large image)\n"
               "\n"
               "Options:\n"
               "  -h,--help   Print this help message and exit\n"
               "  --version   Print the version of zentab-editor and exit\n"
               "\n"
               "The editor reads zentab_config.txt from the directory it is started in and\n"
               "writes buildlog.txt there.\n";
        return 0;
    }
    return std::nullopt;
}

const char* EditorVersion() {
    return ZENTAB_VERSION;
}

} // namespace Forms

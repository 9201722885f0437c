#include "editor/CConfiguration.h"

#include "basic/CFileStream.h"
#include "basic/Directory.h"
#include "editor/LibraryConstants.h"

#include <cstdio>

namespace EditorBrin {

namespace {

/// False at the end of the file, and when it cannot be read (a directory, an I/O error): the
/// position would never reach the end then.
bool HasMore(const Basic::CFileStream& stream) {
    return !stream.IsEof() && !std::ferror(stream.GetHandle());
}

/// The next non-empty word; an empty word only at the end of the file. Words are separated
/// by any run of TAB, LF, CR, space (and a 0xFF byte); a word of 256 bytes or more is split.
Basic::CCharString NextWord(Basic::CFileStream& stream) {
    char buffer[256];
    do {
        stream.ReadWord(buffer, static_cast<int>(sizeof buffer));
    } while (buffer[0] == 0 && HasMore(stream));
    return Basic::CCharString(buffer);
}

} // namespace

SConfiguration ReadConfiguration(const char* path, const Basic::CCharString& startDirectory) {
    SConfiguration configuration;
    configuration.outputPath = startDirectory;
    configuration.defaultPassword = kDefaultPackagePassword;
    if (!Basic::FileExists(path)) {
        return configuration;
    }
    Basic::CFileStream stream(path, "rb");
    if (!stream.IsOpen()) {
        return configuration;
    }
    while (HasMore(stream)) {
        Basic::CCharString key = NextWord(stream);
        key.MakeLower();
        if (key == "outputpath:") {
            const Basic::CCharString directory = NextWord(stream);
            configuration.outputPath =
                Basic::DirectoryExists(directory.GetText()) ? directory : startDirectory;
        } else if (key == "interface:") {
            Basic::CCharString kind = NextWord(stream);
            kind.MakeUpper();
            configuration.interfaceImageKind = kind == "KTR" ? IMAGE_KIND_KTR : IMAGE_KIND_TGA;
            Basic::CCharString analyse = NextWord(stream);
            analyse.MakeLower();
            configuration.interfaceAnalyse = analyse == "true";
        } else if (key == "dinosaurs:" || key == "vegetation:") {
            // Settings of other tools that share the file; their two values are skipped.
            NextWord(stream);
            NextWord(stream);
        } else if (key == "defaultpassword:") {
            // Replaces the built-in password given to libraries of format version 1.
            configuration.defaultPassword = NextWord(stream);
        }
    }
    stream.Close();
    return configuration;
}

} // namespace EditorBrin

#include "editor/CConfiguration.h"

#include "basic/CFileStream.h"
#include "basic/Directory.h"
#include "editor/LibraryConstants.h"

namespace EditorBrin {

namespace {

/// The next non-empty word; an empty word only at the end of the file. Words are separated
/// by any run of TAB, LF, CR, space (and a 0xFF byte); a word of 256 bytes or more is split.
Basic::CCharString NextWord(Basic::CFileStream& stream) {
    char buffer[256];
    do {
        stream.ReadWord(buffer, static_cast<int>(sizeof buffer));
    } while (buffer[0] == 0 && !stream.IsEof());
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
    while (!stream.IsEof()) {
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

#include "editor/CConfiguration.h"

#include "basic/CFileStream.h"
#include "basic/Directory.h"
#include "basic/SystemFile.h"
#include "editor/LibraryConstants.h"
#include "editor/SourceFormats.h"

#include <cstdio>
#include <string>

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

/// Opens path for reading when it is a regular file. Opening does not wait (a FIFO would
/// block until a writer came) and the type is taken from the opened file, so nothing can be
/// swapped in between. An absent or unreadable file gives a closed stream and no problem.
Basic::CFileStream OpenRegularFile(const char* path, Basic::CCharString& problem) {
    bool notRegular = false;
    std::FILE* file = Basic::OpenRegularFile(path, notRegular);
    if (notRegular) {
        problem = Basic::CCharString("the configuration file '") + path + "' is not a regular file";
    }
    return file ? Basic::CFileStream(file) : Basic::CFileStream();
}

/// Skips a UTF-8 byte-order mark before the first word, as the stream skips FF FE (the
/// UTF-16 one): editors put either at the start of a text file, and the password file's
/// reader drops the same two.
void SkipUtf8Mark(Basic::CFileStream& stream) {
    if (stream.HasBom()) {
        return;
    }
    unsigned char mark[3] = {};
    const bool marked =
        stream.Read(mark, sizeof mark) && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF;
    if (!marked) {
        stream.Seek(0);
        std::clearerr(stream.GetHandle());
    }
}

} // namespace

SConfiguration ReadConfiguration(const char* path, const Basic::CCharString& startDirectory) {
    SConfiguration configuration;
    configuration.outputPath = startDirectory;
    configuration.defaultPassword = kDefaultPackagePassword;
    Basic::CFileStream stream = OpenRegularFile(path, configuration.problem);
    if (!stream.IsOpen()) {
        return configuration;
    }
    SkipUtf8Mark(stream);
    while (HasMore(stream)) {
        Basic::CCharString key = NextWord(stream);
        key.MakeLower();
        if (key == "outputpath:") {
            const Basic::CCharString directory = NextWord(stream);
            configuration.outputPath =
                Basic::DirectoryExists(directory.GetText()) ? directory : startDirectory;
        } else if (key == "interface:") {
            // A word that names no source format selects TGA files.
            const SSourceFormat* format = FindSourceFormat(NextWord(stream).GetText());
            configuration.interfaceImageKind = format ? format->kind : EImageKind::Tga;
            Basic::CCharString analyse = NextWord(stream);
            analyse.MakeLower();
            configuration.interfaceAnalyse = analyse == "true";
        } else if (key == "large:") {
            // Only a format whose reader converts into the target format can build large
            // images; any other word selects TGA files.
            const SSourceFormat* format = FindSourceFormat(NextWord(stream).GetText());
            configuration.largeImageKind =
                format && format->convertsToTarget ? format->kind : EImageKind::Tga;
        } else if (key == "dinosaurs:" || key == "vegetation:") {
            // Settings of other tools that share the file; their two values are skipped.
            NextWord(stream);
            NextWord(stream);
        } else if (key == "quantize:") {
            // A word that names no rule keeps the cut.
            Basic::CCharString rule = NextWord(stream);
            rule.MakeLower();
            configuration.quantize =
                Graphics::ParseQuantize(rule.GetText()).value_or(Graphics::EQuantize::Truncate);
        } else if (key == "quantizealpha:" || key == "aliasidentical:") {
            Basic::CCharString value = NextWord(stream);
            value.MakeLower();
            (key == "quantizealpha:" ? configuration.quantizeAlpha : configuration.aliasIdentical) =
                value == "true";
        } else if (key == "pack:") {
            Basic::CCharString packer = NextWord(stream);
            packer.MakeLower();
            configuration.densePack = packer == "dense";
        } else if (key == "defaultpassword:") {
            // Replaces the built-in password given to libraries of format version 1. A
            // longer one is refused whole: a cut password would lock the user out of every
            // library saved with it.
            const Basic::CCharString password = NextWord(stream);
            if (static_cast<size_t>(password.GetLength()) <= kMaxPasswordLength) {
                configuration.defaultPassword = password;
            } else if (!configuration.problem.HasText()) {
                configuration.problem = Basic::CCharString("the defaultpassword: of '") + path +
                                        "' is longer than " + std::to_string(kMaxPasswordLength) +
                                        " characters";
            }
        }
    }
    stream.Close();
    return configuration;
}

} // namespace EditorBrin

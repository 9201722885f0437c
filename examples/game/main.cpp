// Opens each library named on the command line and prints its objects.
#include <zentab/editor/CGfxBuilder.h>

#include <cstdio>

// Gives each argument a library object of its own, so nothing carries over between files, and
// prints one line of counts and handles per library.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        EditorBrin::CGfxBuilder library;
        const EditorBrin::SLoadResult result = library.Load(argv[i], "");
        // NewFile counts as a failure here too, and the first failure ends the run with later
        // arguments unread.
        if (result.status != EditorBrin::ELoadStatus::Opened) {
            std::fprintf(stderr, "%s: cannot be opened\n", argv[i]);
            return 1;
        }
        std::printf("%s: %d textures, %zu objects:", argv[i], library.GetTextureCount(),
                    library.GetObjects().size());
        for (const auto& object : library.GetObjects()) {
            std::printf(" %d", object->GetHandle());
        }
        std::printf("\n");
    }
    return 0;
}

/*
 * Stamps the source files below a directory so that a later listing can be compared with an
 * earlier one. SNamedPaths gathers the paths of watcher changes; RestampSources then lists the
 * directory again and reuses an old stamp where no gathered path names the file. ForEachSource
 * does the listing for both stamping functions and bridges the two spellings of a path.
 */
#include "basic/SourceStamps.h"

#include "basic/Directory.h"

namespace Basic {

void SNamedPaths::Add(const std::vector<SDirectoryChange>& changes) {
    for (const SDirectoryChange& change : changes) {
        // Once set, this holds until Clear, so one lost change outweighs later batches.
        all = all || change.kind == SDirectoryChange::EKind::Lost || change.isDirectory;
        for (const CCharString* path : {&change.path, &change.oldPath}) {
            if (path->HasText()) {
                paths.insert(path->Str());
            }
        }
    }
}

namespace {

/// Calls stamp for every source of set with its path as ListFiles names it and as the
/// watcher names it.
void ForEachSource(const SSourceSet& set,
                   const std::function<void(const CCharString&, const std::string&)>& visit) {
    std::vector<CCharString> files;
    ListFiles(files, set.directory.c_str(), set.pattern.c_str(), true);
    std::string root = set.directory;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    const std::string base = set.directory + "/";
    for (const CCharString& file : files) {
        const std::string& path = file.Str();
        if (set.isSourceName) {
            const size_t slash = path.rfind('/');
            if (!set.isSourceName(path.c_str() + (slash == std::string::npos ? 0 : slash + 1))) {
                continue;
            }
        }
        // With directory "src/", base is "src//" and root "src", so a listed "src//a.cpp" is
        // visited as "src/a.cpp".
        visit(file, path.compare(0, base.size(), base) == 0 ? root + "/" + path.substr(base.size())
                                                            : path);
    }
}

} // namespace

SourceStamps StampSources(const SSourceSet& set) {
    SourceStamps stamps;
    ForEachSource(set, [&stamps](const CCharString& file, const std::string&) {
        stamps.emplace(file.Str(), StampOfPath(file.GetText()));
    });
    return stamps;
}

SourceStamps RestampSources(const SSourceSet& set, const SourceStamps& before,
                            const SNamedPaths& named) {
    if (named.all) {
        return StampSources(set);
    }
    SourceStamps stamps;
    ForEachSource(set, [&](const CCharString& file, const std::string& watched) {
        const auto old = before.find(file.Str());
        // A file that before lacks is stamped even when no change named it; one that left the
        // listing drops out, as stamps is built from the listing alone.
        stamps.emplace(file.Str(), old != before.end() && named.paths.count(watched) == 0
                                       ? old->second
                                       : StampOfPath(file.GetText()));
    });
    return stamps;
}

} // namespace Basic

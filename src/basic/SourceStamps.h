#pragma once

#include "basic/CDirectoryWatcher.h"
#include "basic/FileIdentity.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Basic {

// What a watch compares after a settled change: the sources below a directory, each with
// what tells its versions apart, listed as a build lists them (ListFiles).

/// The source files of a directory by path, as ListFiles names them.
using SourceStamps = std::map<std::string, SFileStamp>;

/// The sources of a watch: the files below directory whose name matches pattern and, where
/// given, passes isSourceName.
struct SSourceSet {
    std::string directory;
    std::string pattern = "*";
    std::function<bool(const char* name)> isSourceName;
};

/// The paths the changes since the last look named, so that only they are looked at again;
/// all of them when the system lost changes or a directory came, went or moved (its files
/// are named by no change of their own).
struct SNamedPaths {
    std::set<std::string> paths;
    bool all = false;

    void Add(const std::vector<SDirectoryChange>& changes);
    void Clear() {
        paths.clear();
        all = false;
    }
};

/// The stamp of every source of set.
SourceStamps StampSources(const SSourceSet& set);
/// StampSources, taking the stamps of the sources no change named from before (the listing
/// still tells which files there are). The named paths are the watcher's, which names the
/// directory without a separator at its end.
SourceStamps RestampSources(const SSourceSet& set, const SourceStamps& before,
                            const SNamedPaths& named);

} // namespace Basic

/*
 * Gives tests scratch directories and lets them inspect what a save leaves behind. The constructor
 * creates the directory and the destructor deletes it, so paths returned by Write are usable only
 * while the object lives. ReadFileBytes and TemporaryFilesOf keep no state and take any path,
 * usually one that Write returned.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <unistd.h>

namespace ZentabTest {

CTempDir::CTempDir() {
    // The process id separates test processes that run at once, and the counter separates objects
    // within one process, even across threads.
    static std::atomic<int> counter{0};
    std::random_device rd;
    // '/' between the parts on every system, as the core joins the paths it lists.
    path_ = (std::filesystem::temp_directory_path() /
             ("zentab-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
              std::to_string(rd())))
                .generic_string();
    std::filesystem::create_directories(path_);
}

CTempDir::~CTempDir() {
    std::error_code ec;
    // Removing entries needs write and search permission on the directory, which a test may have
    // taken away. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string CTempDir::Write(const std::string& name,
                            const std::vector<unsigned char>& bytes) const {
    const std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return p.generic_string();
}

std::string CTempDir::Write(const std::string& name, const std::string& text) const {
    return Write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)),
                                      std::istreambuf_iterator<char>());
}

std::vector<std::string> TemporaryFilesOf(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".";
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // The dot that ends the prefix may also begin ".tmp", hence + 3: for "a.tga" the prefix
        // has 6 characters and "a.tga.tmp" has exactly 9.
        if (name.size() >= prefix.size() + 3 && name.rfind(prefix, 0) == 0 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace ZentabTest

#pragma once
// A folder of a test's own in the system's temporary folder, with small
// helpers for its files, removed with everything in it at the end, even
// where a test took its write permission away or made files read-only.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pagerprog {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
        : folder_(std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(folder_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        make_removable(ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string folder() const { return folder_.string(); }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream file(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_)) names.insert(e.path().filename().string());
        return names;
    }

private:
    void make_removable(std::error_code& ignored) const {
#ifdef _WIN32
        for (const auto& e : std::filesystem::directory_iterator(folder_, ignored))
            SetFileAttributesA(e.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
#endif
    }

    std::filesystem::path folder_;
};

}  // namespace pagerprog

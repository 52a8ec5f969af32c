// Every way the program writes a file, at a path that holds whatever the
// input makes there (a file, a FIFO, a folder, links of every sort, a link
// loop), with a system call failing where the input says. Whatever happens:
// nothing waits, what is no regular file stays what it was, no temporary
// file is left behind, and a regular file is either the new bytes whole or
// the old ones whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/fault_layer.h"
#include "files/appended_file.h"
#include "files/output_file.h"
#include "files/safe_save.h"

using namespace pagerprog;
namespace fs = std::filesystem;

namespace {

// A plain array, still there when the exit handler runs after every
// static object is gone.
char g_folder_name[] = "/tmp/pagerprog-fuzz-kinds-XXXXXX";

const fs::path& folder() {
    static const fs::path made = [] {
        if (::mkdtemp(g_folder_name) == nullptr) std::abort();
        // Taken away when the fuzzer ends, as the other targets' folders are.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(g_folder_name, ignored);
        });
        return fs::path(g_folder_name);
    }();
    return made;
}

enum class Node { Missing, Regular, Fifo, Folder, LinkToRegular, DanglingLink, LinkLoop, LinkToFifo, Count };

// Makes `node` at `path` (the folder emptied first); a regular file holds `old`.
void make(Node node, const fs::path& path, const std::string& old) {
    const std::string target = (folder() / "target").string();
    switch (node) {
        case Node::Missing: break;
        case Node::Regular: std::FILE* f; if ((f = std::fopen(path.c_str(), "wb"))) { std::fwrite(old.data(), 1, old.size(), f); std::fclose(f); } break;
        case Node::Fifo: ::mkfifo(path.c_str(), 0600); break;
        case Node::Folder: ::mkdir(path.c_str(), 0700); break;
        case Node::LinkToRegular:
            make(Node::Regular, target, old);
            ::symlink(target.c_str(), path.c_str());
            break;
        case Node::DanglingLink: ::symlink("nowhere", path.c_str()); break;
        case Node::LinkLoop: ::symlink(path.filename().c_str(), path.c_str()); break;
        case Node::LinkToFifo:
            ::mkfifo(target.c_str(), 0600);
            ::symlink(target.c_str(), path.c_str());
            break;
        case Node::Count: break;
    }
}

std::string contents(const fs::path& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

mode_t kind_at(const fs::path& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 ? (facts.st_mode & S_IFMT) : 0;
}

bool a_temporary_is_left() {
    for (const auto& entry : fs::directory_iterator(folder()))
        if (entry.path().filename().string().starts_with(kTemporaryMark)) return true;
    return false;
}

const AppendRules kRules{"header\n", [](std::string_view) { return std::string("\n"); }};

// Writes `bytes` at `path` the way `way` names; whether it said it succeeded.
bool write_by(int way, const fs::path& path, const std::string& bytes) {
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    switch (way) {
        case 0: return save_file(path.string(), span).ok;
        case 1: {
            bool taken = false;
            return save_new_file(path.string(), span, &taken).ok;
        }
        case 2: return !append_to_file(path.string(), bytes, kRules);
        default: {
            OutputFile out;
            OutputRules rules;
            rules.as_it_goes = way == 4;
            if (out.open(path.string(), rules)) return false;
            if (out.write(span)) return false;
            return !out.finish();
        }
    }
}

}  // namespace

// Byte 0: the node; byte 1: the way of writing; bytes 2-5: the fault's
// seed; the rest: the old contents, then after a 0 byte the new ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const auto node = static_cast<Node>(data[0] % static_cast<int>(Node::Count));
    const int way = data[1] % 5;
    const std::uint32_t seed = data[2] | data[3] << 8 | data[4] << 16 | static_cast<std::uint32_t>(data[5]) << 24;
    const std::string rest(reinterpret_cast<const char*>(data + 6), size - 6);
    const std::size_t split = rest.find('\0');
    const std::string old = rest.substr(0, split);
    const std::string bytes = split == std::string::npos ? std::string() : rest.substr(split + 1);

    for (const auto& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path());
    const fs::path path = folder() / "out";
    make(node, path, old);
    const mode_t kind_before = kind_at(path);
    const fs::path followed = node == Node::LinkToRegular ? folder() / "target" : path;

    bool ok = false;
    {
        test::FaultLayer fault(seed);
        ok = write_by(way, path, bytes);
    }
    if (a_temporary_is_left()) std::abort();
    if (kind_before != 0 && kind_before != S_IFREG && kind_before != S_IFLNK && kind_at(path) != kind_before) std::abort();
    if (node == Node::LinkToFifo && kind_at(folder() / "target") != S_IFIFO) std::abort();
    if (node == Node::Fifo || node == Node::Folder || node == Node::LinkToFifo || node == Node::LinkLoop) {
        if (ok) std::abort();
        return 0;
    }
    const std::string now = contents(followed);
    const bool existed = node == Node::Regular || node == Node::LinkToRegular;
    // Replaced whole or kept whole: never a mixture, never a torn file.
    if ((way == 0 || way == 3) && ok && now != bytes) std::abort();
    if ((way == 0 || way == 3) && !ok && now != bytes && now != (existed ? old : std::string())) std::abort();
    if (way == 1 && existed && now != old) std::abort();
    if (way == 2 && ok && !now.ends_with(bytes)) std::abort();
    return 0;
}

// The file functions on Windows, through their Windows system calls (run
// under Wine): a save replaces the file whole in one MoveFileEx, a reader
// holding the file or the log open keeps its place while the program saves
// or appends, and what GetFileType calls a device is never written to. The
// POSIX sides of the same functions (owners, modes, FIFOs, sockets, links)
// are tested in written_files_test.cpp on Linux.

#include "fault_layer.h"
#include "scratch_folder.h"
#include "files/appended_file.h"
#include "files/safe_save.h"
#include "files/system_calls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

namespace pagerprog {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with everything in it.
class Scratch : public ScratchFolder {
public:
    Scratch() : ScratchFolder("pagerprog-win32-") {}
};

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Another program's handle on a file, shared as an editor or viewer shares it.
class Reader {
public:
    explicit Reader(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Reader() {
        if (ok())
            CloseHandle(handle_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Everything from the start, as the file holds it now.
    std::string read_all() {
        SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
        std::string text;
        char chunk[256];
        DWORD got = 0;
        while (ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
        return text;
    }

private:
    HANDLE handle_;
};

const AppendRules kRules{"header\r\n", [](std::string_view) { return std::string("\r\n"); }};

TEST(Win32SavedFile, ReplacesTheFileWholeAndLeavesNoTemporaryBehind) {
    Scratch scratch;
    scratch.put("bench.tbl", "the old contents, longer than the new");
    ASSERT_TRUE(save_file(scratch.path("bench.tbl"), bytes_of("the new contents")).ok);
    EXPECT_EQ(scratch.read("bench.tbl"), "the new contents");
    ASSERT_TRUE(save_file(scratch.path("new.tbl"), bytes_of("made")).ok);
    EXPECT_EQ(scratch.read("new.tbl"), "made");
    EXPECT_EQ(scratch.entries(), (std::set<std::string>{"bench.tbl", "new.tbl"}));
}

TEST(Win32SavedFile, ReplacesAFileAReaderHoldsAndTheReaderKeepsWhatItOpened) {
    Scratch scratch;
    scratch.put("bench.tbl", "old");
    Reader reader(scratch.path("bench.tbl"));
    ASSERT_TRUE(reader.ok());
    const SaveResult saved = save_file(scratch.path("bench.tbl"), bytes_of("new"));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(scratch.read("bench.tbl"), "new");
    EXPECT_EQ(reader.read_all(), "old");
}

TEST(Win32SavedFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
    Scratch scratch;
    scratch.put("keep.tbl", "the old contents");
    SaveResult saved;
    {
        test::FaultLayer layer("write", ENOSPC);
        saved = save_file(scratch.path("keep.tbl"), bytes_of("the new contents"));
        EXPECT_TRUE(layer.fired());
    }
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(scratch.read("keep.tbl"), "the old contents");
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"keep.tbl"});
}

TEST(Win32SavedFile, TheReplaceIsOneRenameAfterTheBytesAreOnTheDisk) {
    Scratch scratch;
    scratch.put("a.tbl", "old");
    test::FaultLayer layer("", 0);
    ASSERT_TRUE(save_file(scratch.path("a.tbl"), bytes_of("abc")).ok);
    const std::vector<std::string>& calls = layer.calls();
    const auto rename = std::find(calls.begin(), calls.end(), "rename");
    ASSERT_NE(rename, calls.end());
    EXPECT_NE(std::find(calls.begin(), rename, "fsync"), rename) << "the bytes reach the disk first";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "rename"), 1);
}

TEST(Win32AppendedFile, AReaderKeepsTheLogOpenWhileLinesAreAppended) {
    Scratch scratch;
    ASSERT_EQ(append_to_file(scratch.path("log.csv"), "a\r\n", kRules), std::nullopt);
    Reader reader(scratch.path("log.csv"));
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(append_to_file(scratch.path("log.csv"), "b\r\n", kRules), std::nullopt);
    EXPECT_EQ(reader.read_all(), "header\r\na\r\nb\r\n");
    scratch.put("torn.csv", "header\r\ncut");
    ASSERT_EQ(append_to_file(scratch.path("torn.csv"), "next\r\n", kRules), std::nullopt);
    EXPECT_EQ(scratch.read("torn.csv"), "header\r\ncut\r\nnext\r\n");
}

TEST(Win32FileKinds, DevicesFoldersAndFilesAreToldApartByGetFileType) {
    FileStatus status;
    ASSERT_EQ(native_system_calls().stat("NUL", &status), 0);
    EXPECT_EQ(status.mode & S_IFMT, static_cast<unsigned>(S_IFCHR));
    Scratch scratch;
    scratch.put("f", "12345");
    ASSERT_EQ(native_system_calls().stat(scratch.path("f").c_str(), &status), 0);
    EXPECT_EQ(status.mode & S_IFMT, static_cast<unsigned>(S_IFREG));
    EXPECT_EQ(status.size, 5);
    ASSERT_EQ(native_system_calls().stat(fs::temp_directory_path().string().c_str(), &status), 0);
    EXPECT_EQ(status.mode & S_IFMT, static_cast<unsigned>(S_IFDIR));
    EXPECT_EQ(native_system_calls().stat(scratch.path("missing").c_str(), &status), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(Win32FileKinds, ADeviceOrAFolderIsNeverSavedOverNorAppendedTo) {
    Scratch scratch;
    EXPECT_FALSE(save_file("NUL", bytes_of("x")).ok);
    EXPECT_NE(append_to_file("NUL", "x\r\n", kRules), std::nullopt);
    fs::create_directory(scratch.path("folder"));
    EXPECT_FALSE(save_file(scratch.path("folder"), bytes_of("x")).ok);
    EXPECT_NE(append_to_file(scratch.path("folder"), "x\r\n", kRules), std::nullopt);
    EXPECT_TRUE(fs::is_directory(scratch.path("folder")));
}

}  // namespace
}  // namespace pagerprog

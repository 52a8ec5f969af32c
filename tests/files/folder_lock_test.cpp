// A folder's lock as the records folder's ledger takes it: one holder at a
// time, in this program or another, tried without waiting, free again once
// its holder is gone, and the system's reason when it will not lock at all.
// What the lock is held on is each system's own: the folder itself, or on
// Windows a file in it that stays there.

#include "fault_layer.h"
#include "scratch_folder.h"
#include "files/file_kind.h"
#include "files/folder_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace pagerprog {
namespace {

// What the texts name, and what the lock leaves in the folder.
#ifdef _WIN32
const std::string kHeldOn = std::string("the folder's lock file ") + kFolderLockFileName;
const std::set<std::string> kLeftInFolder = {kFolderLockFileName};
#else
const std::string kHeldOn = "the folder";
const std::set<std::string> kLeftInFolder = {};
#endif

class Scratch : public ScratchFolder {
public:
    Scratch() : ScratchFolder("pagerprog-folder-lock-") {}
};

TEST(FolderLock, TwoLocksOnOneFolderExcludeEachOther) {
    Scratch scratch;
    FolderLock first(scratch.folder());
    FolderLock second(scratch.folder());
    ASSERT_EQ(first.opening_error(), "");
    ASSERT_EQ(second.opening_error(), "");
    EXPECT_EQ(first.try_take(), FolderLocking::Taken);
    EXPECT_EQ(second.try_take(), FolderLocking::HeldElsewhere);
    EXPECT_EQ(second.try_take(), FolderLocking::HeldElsewhere) << "tried again, still held";
    EXPECT_EQ(second.refusal(), "");
    EXPECT_EQ(scratch.entries(), kLeftInFolder);
}

// However many were waiting, the one that tries first after the holder is
// gone takes it, and the others find it held again.
TEST(FolderLock, IsFreeAgainOnceItsHolderIsGone) {
    Scratch scratch;
    auto holder = std::make_unique<FolderLock>(scratch.folder());
    FolderLock waiting(scratch.folder());
    FolderLock later(scratch.folder());
    ASSERT_EQ(holder->try_take(), FolderLocking::Taken);
    ASSERT_EQ(waiting.try_take(), FolderLocking::HeldElsewhere);
    holder.reset();
    EXPECT_EQ(waiting.try_take(), FolderLocking::Taken);
    EXPECT_EQ(later.try_take(), FolderLocking::HeldElsewhere);
    EXPECT_EQ(scratch.entries(), kLeftInFolder) << "the lock's home stays after its holder let go";
}

TEST(FolderLock, AFolderThatIsNotThereIsNotMade) {
    Scratch scratch;
    const std::string missing = scratch.path("not-there");
    FolderLock lock(missing);
    EXPECT_EQ(lock.opening_error(), kHeldOn + " cannot be opened: " + system_reason(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// A lock the system will not give (no locks left, a file system without
// them) is no holder to wait for: it is refused with the system's reason.
TEST(FolderLock, ALockTheSystemRefusesSaysWhy) {
    Scratch scratch;
    FolderLock lock(scratch.folder());
    ASSERT_EQ(lock.opening_error(), "");
    test::FaultLayer layer("try_lock", ENOLCK);
    EXPECT_EQ(lock.try_take(), FolderLocking::Refused);
    EXPECT_EQ(lock.refusal(), kHeldOn + " cannot be locked: " + system_reason(ENOLCK));
    EXPECT_EQ(layer.calls(), (std::vector<std::string>{"try_lock"}));
}

}  // namespace
}  // namespace pagerprog

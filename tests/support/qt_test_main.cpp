// Test main for the programs that drive real Qt widgets or the Qt serial stack.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test keeps its records (and so its capcode ledger) in a folder of its
// own: the series one test deals never meets another's.
class RecordsFolderPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit RecordsFolderPerTest(QString base) : base_(std::move(base)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        const QString folder = base_ + QStringLiteral("/test-%1").arg(++count_);
        QDir().mkpath(folder);
        qputenv("PAGERPROG_RECORDS", folder.toUtf8());
    }

private:
    QString base_;
    int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The records the operations keep go to a folder of this run, never the
    // user's own; tests that look at records name their own folder.
    QTemporaryDir records;
    const bool chosen = !qEnvironmentVariableIsEmpty("PAGERPROG_RECORDS");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!chosen) ::testing::UnitTest::GetInstance()->listeners().Append(new RecordsFolderPerTest(records.path()));
    return RUN_ALL_TESTS();
}

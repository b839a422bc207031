// Shared main of the Qt test programs: one QApplication (offscreen unless a program asks for a
// real display with MX_TEST_DISPLAY=1), and for every test a fresh temporary home, config folder
// and database folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {

class TemporaryFolders : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        dir_ = std::make_unique<QTemporaryDir>();
        const QString root = dir_->path();
        for (const char* sub : {"home", "config", "database"}) QDir(root).mkpath(sub);
        qputenv("HOME", (root + "/home").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
        qputenv("MX_DATABASE_DIR", (root + "/database").toLocal8Bit());
    }
    void OnTestEnd(const testing::TestInfo&) override { dir_.reset(); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIntValue("MX_TEST_DISPLAY") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TemporaryFolders);
    return RUN_ALL_TESTS();
}

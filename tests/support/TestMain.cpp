// Shared main of the Qt test programs: one QApplication (offscreen unless a program asks for a
// real display with MX_TEST_DISPLAY=1), and around every test the harness of TestSupport.h:
// temporary folders, the virtual clock, the scripted dialog responder and the URL recorder. The
// tests of a feature's logic, which link no widget, build it with MX_TEST_GUI_APPLICATION: a
// QGuiApplication instead (mx_testmain_gui).
#include <gtest/gtest.h>

#if defined(MX_TEST_GUI_APPLICATION)
#include <QGuiApplication>
#else
#include <QApplication>
#endif
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#if defined(MX_KEEP_GL_DRIVER)
#include <dlfcn.h>
#endif

#include "TestHarness.h"
#include "TestSupport.h"
#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Events.h"
#include "platform/Hooks.h"
#include "platform/Network.h"

namespace {

class TestHarness : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        dir_ = std::make_unique<QTemporaryDir>();
        const QString root = dir_->path();
        for (const char* sub : {"home", "config", "database"}) QDir(root).mkpath(sub);
        qputenv("HOME", (root + "/home").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
        qputenv("MX_DATABASE_DIR", (root + "/database").toLocal8Bit());

        platform::Dispatch::useVirtualClock(true);
        platform::Dialogs::setResponder(&mxtest::harness::freshResponder());
        mxtest::harness::clearUrls();
        platform::Workspace::setURLOpener([](const QUrl& url) {
            mxtest::harness::recordUrl(url);
            return true;
        });
        platform::Event::clearCurrent();
        platform::Event::resetModifierKeys();
        platform::Bundle::setPluginResourcesDir(QString());
    }

    void OnTestEnd(const testing::TestInfo&) override {
        // Failures raised here still belong to the test that just ended.
        if (!mxtest::clock().waitForWorkers()) ADD_FAILURE() << "worker tasks still running at the end of the test";
        for (const QString& problem : mxtest::responder().verify()) ADD_FAILURE() << "Dialogs: " << problem.toStdString();
        platform::Dispatch::reset();
        platform::Hooks::removeAll();
        // Real dialogs stay disabled between tests: a fresh responder catches strays.
        platform::Dialogs::setResponder(&mxtest::harness::freshResponder());
        platform::Dispatch::useVirtualClock(true);
        dir_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace

int main(int argc, char** argv) {
#if defined(MX_KEEP_GL_DRIVER)
    // Sanitizer builds: Mesa unloads its software driver when the last OpenGL context goes, before
    // the leak check at exit; what the driver's own globals still pointed to then has no root and
    // is reported as leaked. Loaded here once more and never unloaded, the driver keeps its globals.
    dlopen(MX_KEEP_GL_DRIVER, RTLD_NOW | RTLD_NODELETE);
#endif
    if (qEnvironmentVariableIntValue("MX_TEST_DISPLAY") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(MX_TEST_GUI_APPLICATION)
    QGuiApplication app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TestHarness);
    return RUN_ALL_TESTS();
}

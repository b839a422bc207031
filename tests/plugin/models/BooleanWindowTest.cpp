// The boolean window and the runs it starts: the radios and buttons of configure per model slots,
// the eye buttons, the opacities of the window's opening and closing, a Generate into slot 6 (and
// one while a boolean runs), results slot 6 cannot take, and the wax-up difference's busy guard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <vtkActor.h>
#include <vtkAppendPolyData.h>
#include <vtkCamera.h>
#include <vtkPNGWriter.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkWindowToImageFilter.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "tests/support/Waits.h"
#include "platform/Announcements.h"
#include "platform/Log.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/logic/MXBooleanOperation.h"
#include "plugin/models/MXBooleanWindowController.h"
#include "plugin/models/logic/MXModelBoolean.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsBooleans.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/services/MXCommands.h"
#include "plugin/view3d/CancelWindow.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/volume/MXVolumeContext.h"

using namespace mx;

namespace {

// The wait windows shown: the host's, and the computations' own with their Cancel.
int visibleWaitWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("WaitRendering") && w->isVisible()) ++count;
    if (view3d::CancelWindow* window = models::Booleans::waitWindow())
        if (window->isVisible()) ++count;
    return count;
}

class BooleanWindow : public ::testing::Test {
protected:
    void SetUp() override {
        MXBooleanOperation::shared() = MXBooleanOperation();
        // A budget that keeps the grids of these small models to a few ten million voxels.
        MXVolumeContext& context = MXModelBoolean::defaultContext();
        context.maxExtent = 40000000;
        context.physicalMemory = [] { return uint64_t(8000000000ULL); };
        controller = mxtest::blockController();
        view = controller->view();
    }
    void TearDown() override {
        mxtest::clock().waitForWorkers();
        mxtest::clock().drain();
        EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
        MXModelBoolean::defaultContext() = MXVolumeContext();
    }
    MXBooleanWindowController& open() {
        models::Booleans(view).loadMXBoolean();
        mxtest::clock().drain();
        MXBooleanWindowController* window = models::Booleans(view).booleanWindowController();
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // The user's click; the window shows what it did once the announcements are delivered.
    static void click(QAbstractButton* button) {
        button->click();
        mxtest::clock().drain();
    }
    void finishRuns() {
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        mxtest::clock().drain();
    }
    std::unique_ptr<SRController> controller;
    SRView* view = nullptr;
};

TEST_F(BooleanWindow, ConfigureFollowsTheSlotsAndTheChoice) {
    struct Case {
        std::vector<int> models;  // occupied slots
        int a, b;
        int64_t type;
        bool studyEnabled, waxUpEnabled, antagonistEnabled, generateEnabled;
    };
    const Case cases[] = {
        {{}, 4, 5, 0, false, false, false, true},
        {{0}, 0, 5, 1, true, false, false, true},
        {{0, 1}, 1, 1, 2, true, true, false, false},
        {{0, 1, 2}, 2, 2, 3, true, true, true, false},
        {{0, 1, 2}, 0, 0, 0, true, true, true, false},
        {{0, 1, 2}, 0, 1, 0, true, true, true, true},
        {{1, 4, 5}, 4, 5, 3, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "A " << c.a << " B " << c.b);
        auto controller = mxtest::blockController();
        SRView* v = controller->view();
        for (int slot : c.models) ASSERT_TRUE(mxtest::putModel(v, slot));
        MXBooleanOperation op;
        op.setIndexOfObjectA(c.a);
        op.setIndexOfObjectB(c.b);
        op.setType(c.type);
        MXBooleanWindowController window(v, &op);
        window.configure();
        const std::pair<QRadioButton*, int> radiosA[] = {{window.radio1StudyModel(), 0}, {window.radio1WaxUpModel(), 1},
                                                         {window.radio1Antagonist(), 2}, {window.radio1Other(), 4}};
        const std::pair<QRadioButton*, int> radiosB[] = {{window.radio2StudyModel(), 0}, {window.radio2WaxUpModel(), 1},
                                                         {window.radio2Antagonist(), 2}, {window.radio2Other(), 5}};
        for (const auto& [radio, slot] : radiosA) {
            EXPECT_EQ(radio->property("tag").toInt(), slot);
            EXPECT_EQ(radio->isChecked(), slot == c.a) << slot;
        }
        for (const auto& [radio, slot] : radiosB) {
            EXPECT_EQ(radio->property("tag").toInt(), slot);
            EXPECT_EQ(radio->isChecked(), slot == c.b) << slot;
        }
        for (QRadioButton* radio : {window.radio1StudyModel(), window.radio2StudyModel()}) EXPECT_EQ(radio->isEnabled(), c.studyEnabled);
        for (QRadioButton* radio : {window.radio1WaxUpModel(), window.radio2WaxUpModel()}) EXPECT_EQ(radio->isEnabled(), c.waxUpEnabled);
        for (QRadioButton* radio : {window.radio1Antagonist(), window.radio2Antagonist()})
            EXPECT_EQ(radio->isEnabled(), c.antagonistEnabled);
        EXPECT_TRUE(window.radio1Other()->isEnabled());
        EXPECT_TRUE(window.radio2Other()->isEnabled());
        QRadioButton* types[] = {window.radioUnion(), window.radioDifference(), window.radioDifferenceReverse(), window.radioIntersection()};
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(types[t]->property("tag").toInt(), t);
            EXPECT_EQ(types[t]->isChecked(), t == c.type) << t;
        }
        EXPECT_EQ(window.generateButton()->isEnabled(), c.generateEnabled);
        const bool has4 = std::count(c.models.begin(), c.models.end(), 4) > 0;
        const bool has5 = std::count(c.models.begin(), c.models.end(), 5) > 0;
        EXPECT_EQ(window.deleteObject1Button()->isEnabled(), has4);
        EXPECT_EQ(window.deleteObject2Button()->isEnabled(), has5);
        EXPECT_FALSE(window.deleteButton3()->isEnabled());
        EXPECT_FALSE(window.exportButton()->isEnabled());
        EXPECT_FALSE(window.cancelButton()->isEnabled());
    }
}

// The window's texts come from the chosen language's table; a text the table lacks stays English,
// and with no language chosen every text is English.
TEST_F(BooleanWindow, TextsComeFromTheChosenLanguage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("fr.lproj")));
    QFile table(dir.path() + QStringLiteral("/fr.lproj/Localizable.strings"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("\"Boolean Operation\" = \"Op\\U00e9ration bool\\U00e9enne\";\n\"Working Model\" = \"Mod\\U00e8le de travail\";\n"
                "\"Generate\" = \"G\\U00e9n\\U00e9rer\";\n\"Object A\" = \"Objet A\";\n");
    table.close();
    platform::Bundle bundle(dir.path());
    MXLocalization::setPluginBundle(&bundle);
    struct Reset {
        ~Reset() {
            MXLocalization::releaseLanguage();
            MXLocalization::setPluginBundle(nullptr);
        }
    } reset;
    struct Case {
        const char* language;  // nullptr: none chosen
        QString title, workingModel, generate, objectA;
    };
    const Case cases[] = {
        {"fr", QString::fromUtf8("Op\u00e9ration bool\u00e9enne"), QString::fromUtf8("Mod\u00e8le de travail"), QString::fromUtf8("G\u00e9n\u00e9rer"),
         QStringLiteral("Objet A")},
        {nullptr, QStringLiteral("Boolean Operation"), QStringLiteral("Working Model"), QStringLiteral("Generate"), QStringLiteral("Object A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "none");
        if (c.language)
            MXLocalization::setLanguage(QString::fromLatin1(c.language));
        else
            MXLocalization::releaseLanguage();
        MXBooleanOperation op;
        MXBooleanWindowController window(view, &op);
        EXPECT_EQ(window.window()->windowTitle(), c.title);
        EXPECT_EQ(window.radio1StudyModel()->text(), c.workingModel);
        EXPECT_EQ(window.radio2StudyModel()->text(), c.workingModel);
        EXPECT_EQ(window.generateButton()->text(), c.generate);
        EXPECT_EQ(window.cancelButton()->text(), QStringLiteral("Cancel"));  // not in the table
        QStringList boxes;
        for (const QGroupBox* box : window.window()->findChildren<QGroupBox*>()) boxes << box->title();
        EXPECT_TRUE(boxes.contains(c.objectA)) << boxes.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(boxes.contains(QStringLiteral("Object B"))) << boxes.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(BooleanWindow, RadiosSetTheChoiceAndShowTheModelsTakingPart) {
    for (int slot : {0, 1, 2, 4, 5}) ASSERT_TRUE(mxtest::putModel(view, slot));
    MXBooleanWindowController& window = open();
    SRViewMXAdd add(view);
    click(window.radio1WaxUpModel());
    click(window.radio2Antagonist());
    click(window.radioDifferenceReverse());
    const MXBooleanOperation& op = MXBooleanOperation::shared();
    EXPECT_EQ(op.indexOfObjectA(), 1);
    EXPECT_EQ(op.indexOfObjectB(), 2);
    EXPECT_EQ(op.type(), 2);
    const double expected[6] = {0, 1, 1, 0, 0, 0};
    for (int slot : {0, 1, 2, 4, 5}) EXPECT_EQ(add.getOpacityForImportedActorAtIndex(slot), expected[slot]) << slot;
    // Both sides the wax-up: Generate goes off.
    click(window.radio2WaxUpModel());
    EXPECT_FALSE(window.generateButton()->isEnabled());
    click(window.radio2Other());
    EXPECT_TRUE(window.generateButton()->isEnabled());
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(5), 1.0);
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(2), 0.0);
}

// Each eye button toggles the slot it shows: the first object A's, the second object B's (a model
// or an extra object), the third the result's; only an opacity of exactly 1 counts as shown, and
// the slots of the other side and the extra objects not chosen keep theirs.
TEST_F(BooleanWindow, TheEyesToggleTheSlotsTheyShow) {
    for (int slot : {0, 1, 4, 5}) ASSERT_TRUE(mxtest::putModel(view, slot));
    MXBooleanWindowController& window = open();
    click(window.radio1StudyModel());
    click(window.radio2WaxUpModel());
    SRViewMXAdd add(view);
    auto opacities = [&add] {
        std::vector<double> values;
        for (int slot : {0, 1, 4, 5}) values.push_back(add.getOpacityForImportedActorAtIndex(slot));
        return values;
    };
    // The working model (A) and the wax-up (B) shown, the extra objects hidden.
    ASSERT_EQ(opacities(), (std::vector<double>{1, 1, 0, 0}));
    EXPECT_TRUE(window.showsOpenEye(window.opacity1Button()));
    EXPECT_EQ(window.opacity1Button()->icon().cacheKey(), window.imageSourceEye()->icon().cacheKey());
    // The open eye is not struck through; the closed one is (a red stroke).
    auto struckThrough = [](const QPushButton* button) {
        const QImage image = button->icon().pixmap(22, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 128 && c.red() > 150 && c.green() < 100) return true;
            }
        return false;
    };
    EXPECT_FALSE(struckThrough(window.imageSourceEye()));
    EXPECT_TRUE(struckThrough(window.imageSourceEyeSlash()));
    EXPECT_TRUE(window.showsOpenEye(window.opacity2Button()));
    // The first eye hides and shows the working model; nothing else changes.
    click(window.opacity1Button());
    EXPECT_EQ(opacities(), (std::vector<double>{0, 1, 0, 0}));
    EXPECT_FALSE(window.showsOpenEye(window.opacity1Button()));
    EXPECT_EQ(window.opacity1Button()->icon().cacheKey(), window.imageSourceEyeSlash()->icon().cacheKey());
    EXPECT_TRUE(window.showsOpenEye(window.opacity2Button()));
    click(window.opacity1Button());
    EXPECT_EQ(opacities(), (std::vector<double>{1, 1, 0, 0}));
    EXPECT_TRUE(window.showsOpenEye(window.opacity1Button()));
    // The second eye hides the wax-up.
    click(window.opacity2Button());
    EXPECT_EQ(opacities(), (std::vector<double>{1, 0, 0, 0}));
    EXPECT_FALSE(window.showsOpenEye(window.opacity2Button()));
    EXPECT_TRUE(window.showsOpenEye(window.opacity1Button()));
    // Extra objects chosen: shown; the eyes toggle slots 4 and 5.
    click(window.radio1Other());
    click(window.radio2Other());
    EXPECT_EQ(opacities(), (std::vector<double>{0, 0, 1, 1}));
    click(window.opacity1Button());
    EXPECT_EQ(opacities(), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_FALSE(window.showsOpenEye(window.opacity1Button()));
    click(window.opacity2Button());
    EXPECT_EQ(opacities(), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_FALSE(window.showsOpenEye(window.opacity2Button()));
    // Half shown counts as hidden: the press shows it fully.
    add.setOpacity(0.5, 4);
    window.configure();
    EXPECT_FALSE(window.showsOpenEye(window.opacity1Button()));
    click(window.opacity1Button());
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(4), 1.0);
    EXPECT_TRUE(window.showsOpenEye(window.opacity1Button()));
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(5), 0.0);
}

TEST_F(BooleanWindow, OpeningShowsTheBooleanObjectsAndTheUsersClosingRestores) {
    for (int slot : {0, 4, 5}) ASSERT_TRUE(mxtest::putModel(view, slot));
    SRViewMXAdd add(view);
    add.setOpacity(0.5, 0);
    add.setOpacity(0.0, 4);
    MXBooleanWindowController& window = open();
    EXPECT_TRUE(window.window()->isVisible());
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(0), 0.0);
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(4), 1.0);
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(5), 1.0);
    // The eye of extra object A (hidden before the opening) shows it as shown now.
    EXPECT_TRUE(window.showsOpenEye(window.opacity1Button()));
    // A second opening while shown keeps the opacities saved at the first.
    models::Booleans(view).loadMXBoolean();
    // The close box: boolean objects hidden, the working model back at 0.5.
    window.window()->close();
    EXPECT_FALSE(window.window()->isVisible());
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(0), 0.5);
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(4), 0.0);
    EXPECT_EQ(add.getOpacityForImportedActorAtIndex(5), 0.0);
}

// Deleting an extra object (asked) empties its side's slot, records that the side has no extra
// object of its own any more and leaves the other side's; the window shows the slot empty.
TEST_F(BooleanWindow, DeletingAnExtraObjectEmptiesItsSideOnly) {
    for (const bool sideA : {true, false}) {
        SCOPED_TRACE(sideA ? "object A" : "object B");
        for (int slot : {4, 5}) ASSERT_TRUE(mxtest::putModel(view, slot));
        MXBooleanOperation& op = MXBooleanOperation::shared();
        op.setIsOtherA(true);
        op.setIsOtherB(true);
        MXBooleanWindowController& window = open();
        QPushButton* remove = sideA ? window.deleteObject1Button() : window.deleteObject2Button();
        QPushButton* kept = sideA ? window.deleteObject2Button() : window.deleteObject1Button();
        ASSERT_TRUE(remove->isEnabled());
        mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
        click(remove);
        EXPECT_EQ(SRViewMXModels(view).importedActorAtIndex(sideA ? 4 : 5), nullptr);
        EXPECT_NE(SRViewMXModels(view).importedActorAtIndex(sideA ? 5 : 4), nullptr);
        EXPECT_EQ(op.isOtherA(), !sideA);
        EXPECT_EQ(op.isOtherB(), sideA);
        EXPECT_FALSE(remove->isEnabled());
        EXPECT_TRUE(kept->isEnabled());
        models::Import(view).deleteImportedActorAtIndex(sideA ? 5 : 4, false);
    }
}

// A refresh only shows: it reads the choice and the slots into the controls and writes, shows and
// announces nothing, whatever the choice and the opacities.
TEST_F(BooleanWindow, ARefreshShowsAndEditsNothing) {
    for (int slot : {0, 1, 4}) ASSERT_TRUE(mxtest::putModel(view, slot));
    MXBooleanWindowController& window = open();
    SRViewMXAdd add(view);
    MXBooleanOperation& op = MXBooleanOperation::shared();
    op.setIndexOfObjectA(1);
    op.setIndexOfObjectB(5);
    op.setType(MXBooleanOperation::Intersection);
    op.setIsOtherA(true);
    add.setOpacity(0.5, 0);
    add.setOpacity(0.0, 1);
    add.setOpacity(1.0, 4);
    platform::Announcements::deliverPending();
    window.configure();
    EXPECT_EQ(platform::Announcements::deliverPending(), 0);
    EXPECT_EQ(op.indexOfObjectA(), 1);
    EXPECT_EQ(op.indexOfObjectB(), 5);
    EXPECT_EQ(op.type(), MXBooleanOperation::Intersection);
    EXPECT_TRUE(op.isOtherA());
    EXPECT_FALSE(op.isOtherB());
    const double expected[] = {0.5, 0.0, -1, -1, 1.0};
    for (int slot : {0, 1, 4}) EXPECT_EQ(add.getOpacityForImportedActorAtIndex(slot), expected[slot]) << slot;
    EXPECT_EQ(SRViewMXModels(view).importedActorAtIndex(5), nullptr);
    EXPECT_TRUE(window.radio1WaxUpModel()->isChecked());
    EXPECT_TRUE(window.radio2Other()->isChecked());
    EXPECT_TRUE(window.radioIntersection()->isChecked());
    EXPECT_FALSE(window.showsOpenEye(window.opacity1Button()));
}

// The boolean's edits are announced for the view; the window shows them once the announcements are
// delivered, without a refresh by hand, and another view's announcements leave it as it is.
TEST_F(BooleanWindow, ShowsTheBooleansEditsOnceAnnounced) {
    for (int slot : {0, 1}) ASSERT_TRUE(mxtest::putModel(view, slot));
    MXBooleanWindowController& window = open();
    models::Booleans booleans(view);
    booleans.chooseOperation(MXBooleanOperation::ReverseDifference);
    booleans.chooseObject(models::Booleans::Side::A, 0);
    booleans.chooseObject(models::Booleans::Side::B, 0);
    EXPECT_TRUE(platform::Announcements::isPending(QString::fromLatin1(MXBooleanDidChangeNotification), view));
    EXPECT_FALSE(window.radioDifferenceReverse()->isChecked());
    EXPECT_TRUE(window.generateButton()->isEnabled());
    auto other = mxtest::blockController();
    models::Booleans(other->view()).announceChange();
    platform::Announcements::deliverPending();
    EXPECT_TRUE(window.radioDifferenceReverse()->isChecked());
    EXPECT_TRUE(window.radio1StudyModel()->isChecked());
    EXPECT_TRUE(window.radio2StudyModel()->isChecked());
    // The same model on both sides: Generate goes off.
    EXPECT_FALSE(window.generateButton()->isEnabled());
    booleans.toggleSlotVisibility(0);
    EXPECT_TRUE(window.showsOpenEye(window.opacity1Button()));
    mxtest::clock().drain();
    EXPECT_FALSE(window.showsOpenEye(window.opacity1Button()));
}

// Run and Cancel are the boolean's named edits (models::Booleans::run, cancel): each announces for
// the view, and the window shows the slots, the choice and the opacities once the announcement is
// delivered, not at the click. An opacity changed behind the window's back (object A's eye) is what
// the window learns of. Run with an empty slot starts nothing, says which object is empty and
// announces all the same; a Run that starts a boolean announces at the click and again at its end.
// (Cancel's button stays disabled: its action is the one the window's button would send.)
TEST_F(BooleanWindow, RunAndCancelAreShownOnceAnnounced) {
    MXBooleanWindowController& window = open();
    const QString name = QString::fromLatin1(MXBooleanDidChangeNotification);
    const struct {
        const char* name;
        int slot;
        std::function<void()> press;
    } cases[] = {
        {"cancel", 4, [&window] { window.cancelBooleanOperation(); }},
        {"run, object B's slot empty", 4, [&window] {
             mxtest::expectAlert()
                 .message(QStringLiteral("Boolean Operation"))
                 .informative(QStringLiteral("Object B has no model: choose a model for it or add an object, then generate again."));
             window.generateButton()->click();
             mxtest::responder().verify();
         }},
    };
    ASSERT_TRUE(mxtest::putModel(view, 4));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SRViewMXAdd(view).setOpacity(0.0, c.slot);
        platform::Announcements::deliverPending();
        window.configure();
        ASSERT_FALSE(window.showsOpenEye(window.opacity1Button()));
        SRViewMXAdd(view).setOpacity(1.0, c.slot);
        platform::Announcements::deliverPending();
        ASSERT_FALSE(window.showsOpenEye(window.opacity1Button()));
        c.press();
        EXPECT_TRUE(platform::Announcements::isPending(name, view));
        EXPECT_FALSE(window.showsOpenEye(window.opacity1Button()));
        platform::Announcements::deliverPending();
        EXPECT_TRUE(window.showsOpenEye(window.opacity1Button()));
    }
    EXPECT_FALSE(MXBooleanOperation::shared().isBackgroundOperation());

    // A Run that starts: announced at the click, the result shown once the end is announced.
    models::Import(view).deleteImportedActorAtIndex(4, false);
    ASSERT_TRUE(mxtest::putModel(view, 4, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    ASSERT_TRUE(mxtest::putModel(view, 5, mxtest::boxMesh(5, 15, 2, 6, 2, 4)));
    SRViewMXAdd(view).setOpacity(0.0, 4);
    platform::Announcements::deliverPending();
    ASSERT_FALSE(window.showsOpenEye(window.opacity1Button()));
    SRViewMXAdd(view).setOpacity(1.0, 4);
    window.generateButton()->click();
    ASSERT_TRUE(MXBooleanOperation::shared().isBackgroundOperation());
    EXPECT_TRUE(platform::Announcements::isPending(name, view));
    EXPECT_FALSE(window.showsOpenEye(window.opacity1Button()));
    platform::Announcements::deliverPending();
    EXPECT_TRUE(window.showsOpenEye(window.opacity1Button()));
    EXPECT_FALSE(window.exportButton()->isEnabled());
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    ASSERT_NE(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
    EXPECT_TRUE(window.exportButton()->isEnabled());
}

// The window follows the models put into their slots or taken out behind its back (the menu's
// Delete Working Model, an import), without a click in it: the working model deleted, both its
// choices go off once the slots' announcement is delivered; an antagonist imported, both of its
// come on. Generate with the deleted working model still chosen as object A starts nothing and says
// so; chosen again with a model, it runs.
TEST_F(BooleanWindow, FollowsTheModelsPutInAndTakenOutAndTellsAnEmptyObject) {
    for (int slot : {0, 1}) ASSERT_TRUE(mxtest::putModel(view, slot, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    MXBooleanWindowController& window = open();
    QTest::mouseClick(window.radio1StudyModel(), Qt::LeftButton);
    QTest::mouseClick(window.radio2WaxUpModel(), Qt::LeftButton);
    mxtest::clock().drain();
    ASSERT_TRUE(window.radio1StudyModel()->isChecked());
    for (QRadioButton* radio : {window.radio1StudyModel(), window.radio2StudyModel()}) ASSERT_TRUE(radio->isEnabled());
    for (QRadioButton* radio : {window.radio1Antagonist(), window.radio2Antagonist()}) ASSERT_FALSE(radio->isEnabled());

    // The menu's Delete Working Model.
    const services::Command* deleteWorkingModel = services::Commands::find(QStringLiteral("_deleteImportedActor0"));
    ASSERT_NE(deleteWorkingModel, nullptr);
    ASSERT_TRUE(deleteWorkingModel->enabled && deleteWorkingModel->enabled(view));
    services::CommandContext context;
    context.controller = controller.get();
    context.view = view;
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    deleteWorkingModel->run(context);
    mxtest::responder().verify();
    ASSERT_EQ(SRViewMXModels(view).importedActorAtIndex(MXImportedActorStudyModel), nullptr);
    mxtest::clock().drain();
    for (QRadioButton* radio : {window.radio1StudyModel(), window.radio2StudyModel()}) EXPECT_FALSE(radio->isEnabled());
    for (QRadioButton* radio : {window.radio1WaxUpModel(), window.radio2WaxUpModel()}) EXPECT_TRUE(radio->isEnabled());
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist, mxtest::boxMesh(5, 15, 2, 6, 2, 4)));
    mxtest::clock().drain();
    for (QRadioButton* radio : {window.radio1Antagonist(), window.radio2Antagonist()}) EXPECT_TRUE(radio->isEnabled());

    // Object A is the deleted working model.
    mxtest::expectAlert()
        .message(QStringLiteral("Boolean Operation"))
        .informative(QStringLiteral("Object A has no model: choose a model for it or add an object, then generate again."));
    QTest::mouseClick(window.generateButton(), Qt::LeftButton);
    mxtest::responder().verify();
    mxtest::clock().drain();
    EXPECT_FALSE(MXBooleanOperation::shared().isBackgroundOperation());
    EXPECT_EQ(visibleWaitWindows(), 0);
    EXPECT_EQ(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
    // The antagonist as object A: it runs.
    QTest::mouseClick(window.radio1Antagonist(), Qt::LeftButton);
    mxtest::clock().drain();
    QTest::mouseClick(window.generateButton(), Qt::LeftButton);
    EXPECT_TRUE(MXBooleanOperation::shared().isBackgroundOperation());
    finishRuns();
    EXPECT_NE(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
}

TEST_F(BooleanWindow, ClosesOnNotificationsAndModeSwitchesWithoutRestoring) {
    ASSERT_TRUE(mxtest::putModel(view, 0));
    SRViewMXAdd add(view);
    for (const char* notification : {MXPluginOffNotification, MXSRViewDidCloseNotification, ""}) {
        SCOPED_TRACE(notification);
        MXBooleanWindowController& window = open();
        ASSERT_TRUE(window.window()->isVisible());
        if (*notification)
            platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(notification));
        else
            add.mx_setMode(MXSRModeNone);  // a switch of the view's mode
        EXPECT_FALSE(window.window()->isVisible());
        // Not restored: the working model stays hidden by the boolean preset.
        EXPECT_EQ(add.getOpacityForImportedActorAtIndex(0), 0.0);
        view3d::OpacityPresets(view).loadPreviousActorsOpacity();
    }
}

TEST_F(BooleanWindow, GenerateFillsSlot6AndDeletingItDisablesExport) {
    ASSERT_TRUE(mxtest::putModel(view, 4, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    ASSERT_TRUE(mxtest::putModel(view, 5, mxtest::boxMesh(5, 15, 2, 6, 2, 4)));
    MXBooleanWindowController& window = open();
    EXPECT_FALSE(window.exportButton()->isEnabled());
    window.generateButton()->click();
    EXPECT_TRUE(MXBooleanOperation::shared().isBackgroundOperation());
    EXPECT_EQ(visibleWaitWindows(), 1);
    finishRuns();
    EXPECT_EQ(visibleWaitWindows(), 0);
    EXPECT_FALSE(MXBooleanOperation::shared().isBackgroundOperation());
    vtkSmartPointer<vtkPolyData> result = SRViewMXModels(view).worldMeshAtIndex(6);
    ASSERT_NE(result, nullptr);
    double bounds[6];
    result->GetBounds(bounds);
    EXPECT_NEAR(bounds[0], 0, 0.2);
    EXPECT_NEAR(bounds[1], 15, 0.2);
    EXPECT_TRUE(window.exportButton()->isEnabled());
    EXPECT_TRUE(window.deleteButton3()->isEnabled());
    EXPECT_EQ(SRViewMXAdd(view).getOpacityForImportedActorAtIndex(6), 1.0);
    EXPECT_TRUE(window.showsOpenEye(window.opacity3Button()));
    // Export offers the save panel with the result's title.
    mxtest::expectSavePanel().cancel();
    window.exportButton()->click();
    // Delete (asked) empties slot 6.
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    click(window.deleteButton3());
    EXPECT_EQ(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
    EXPECT_FALSE(window.exportButton()->isEnabled());
    EXPECT_FALSE(window.deleteButton3()->isEnabled());
}

// The two differences through the window's radios and Generate: "Difference (A - B)" keeps what of
// A lies outside B, "Difference (B - A)" (type 2) what of B lies outside A; with the working model
// as A and the wax-up as B, type 2 gives the wax-up minus the working model.
TEST_F(BooleanWindow, DifferencesInBothDirectionsThroughTheWindow) {
    for (int slot : {0, 4}) ASSERT_TRUE(mxtest::putModel(view, slot, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    for (int slot : {1, 5}) ASSERT_TRUE(mxtest::putModel(view, slot, mxtest::boxMesh(5, 15, 0, 8, 0, 6)));
    MXBooleanWindowController& window = open();
    const struct {
        const char* name;
        QRadioButton* objectA;
        QRadioButton* objectB;
        QRadioButton* operation;
        int64_t type;
        double xmin, xmax;
    } cases[] = {
        {"extra objects, A - B", window.radio1Other(), window.radio2Other(), window.radioDifference(), 1, 0.0, 5.0},
        {"extra objects, B - A", window.radio1Other(), window.radio2Other(), window.radioDifferenceReverse(), 2, 10.0, 15.0},
        {"working model and wax-up, B - A", window.radio1StudyModel(), window.radio2WaxUpModel(), window.radioDifferenceReverse(), 2, 10.0, 15.0},
    };
    EXPECT_EQ(window.radioDifference()->text(), QStringLiteral("Difference (A - B)"));
    EXPECT_EQ(window.radioDifferenceReverse()->text(), QStringLiteral("Difference (B - A)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        models::Import(view).deleteImportedActorAtIndex(6, false);
        click(c.objectA);
        click(c.objectB);
        click(c.operation);
        EXPECT_EQ(MXBooleanOperation::shared().type(), c.type);
        window.generateButton()->click();
        finishRuns();
        vtkSmartPointer<vtkPolyData> result = SRViewMXModels(view).worldMeshAtIndex(6);
        ASSERT_NE(result, nullptr);
        double bounds[6];
        result->GetBounds(bounds);
        EXPECT_NEAR(bounds[0], c.xmin, 0.3);
        EXPECT_NEAR(bounds[1], c.xmax, 0.3);
    }
}

TEST_F(BooleanWindow, GenerateWhileBusyOrWithAnEmptySlotDoesNothing) {
    ASSERT_TRUE(mxtest::putModel(view, 4, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    MXBooleanWindowController& window = open();
    // Object B's slot is empty: nothing starts, and the user is told.
    mxtest::expectAlert().message(QStringLiteral("Boolean Operation"));
    window.generateButton()->click();
    mxtest::responder().verify();
    EXPECT_FALSE(MXBooleanOperation::shared().isBackgroundOperation());
    EXPECT_EQ(visibleWaitWindows(), 0);
    ASSERT_TRUE(mxtest::putModel(view, 5, mxtest::boxMesh(5, 15, 2, 6, 2, 4)));
    platform::LogCapture log;
    window.generateButton()->click();
    window.generateButton()->click();
    EXPECT_TRUE(log.contains("Boolean operation already running"));
    EXPECT_EQ(visibleWaitWindows(), 1);
    // One result only: a second one would ask before replacing the first.
    finishRuns();
    EXPECT_NE(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
    EXPECT_FALSE(MXBooleanOperation::shared().isBackgroundOperation());
}

TEST_F(BooleanWindow, ResultsSlot6CannotTakeAreReportedAsBooleanErrors) {
    const struct {
        const char* name;
        vtkSmartPointer<vtkPolyData> a, b;
        int64_t type;
        const char* message;
    } cases[] = {
        {"union longer than 100 mm", mxtest::boxMesh(0, 60, 0, 2, 0, 2), mxtest::boxMesh(50, 110, 0, 2, 0, 2), 0,
         "The result of the boolean operation is too big: it is larger than 100 mm."},
        {"intersection of apart models", mxtest::boxMesh(0, 5, 0, 5, 0, 5), mxtest::boxMesh(8, 12, 0, 5, 0, 5), 3,
         "The result of the boolean operation is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        models::Import(view).deleteImportedActorAtIndex(4, false);
        models::Import(view).deleteImportedActorAtIndex(5, false);
        ASSERT_TRUE(mxtest::putModel(view, 4, c.a));
        ASSERT_TRUE(mxtest::putModel(view, 5, c.b));
        MXBooleanOperation::shared().setType(c.type);
        MXBooleanWindowController& window = open();
        window.generateButton()->click();
        mxtest::expectAlert().message(QStringLiteral("Boolean Operation Error")).informative(QString::fromLatin1(c.message));
        finishRuns();
        EXPECT_EQ(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
        EXPECT_FALSE(MXBooleanOperation::shared().isBackgroundOperation());
        EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
    }
}

TEST_F(BooleanWindow, NotEnoughMemoryLeavesSlot6Empty) {
    ASSERT_TRUE(mxtest::putModel(view, 4, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    ASSERT_TRUE(mxtest::putModel(view, 5, mxtest::boxMesh(5, 15, 2, 6, 2, 4)));
    MXModelBoolean::defaultContext().maxExtent = 100000;
    MXBooleanWindowController& window = open();
    window.generateButton()->click();
    mxtest::expectAlert().message(QStringLiteral("Not Enough Memory")).informative(QStringLiteral("The Model Size is out of range."));
    finishRuns();
    EXPECT_EQ(visibleWaitWindows(), 0);
    EXPECT_EQ(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
    EXPECT_FALSE(MXBooleanOperation::shared().isBackgroundOperation());
}

// A boolean whose work throws (the context's memory reading) through the window's Generate: one
// alert naming what stopped it, the wait window closed, slot 6 empty and no boolean running any
// more; then the next Generate fills slot 6.
TEST_F(BooleanWindow, ABooleanWhoseWorkThrowsEndsAsFailedAndTheNextOneRuns) {
    ASSERT_TRUE(mxtest::putModel(view, 4, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    ASSERT_TRUE(mxtest::putModel(view, 5, mxtest::boxMesh(5, 15, 2, 6, 2, 4)));
    MXBooleanWindowController& window = open();
    const struct {
        const char* name;
        std::function<uint64_t()> memory;
        const char* says;
    } cases[] = {
        {"out of memory", []() -> uint64_t { throw std::bad_alloc(); }, "not enough memory"},
        {"an error", []() -> uint64_t { throw std::runtime_error("no memory reading"); }, "no memory reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MXModelBoolean::defaultContext().physicalMemory = c.memory;
        mxtest::expectAlert()
            .message(QStringLiteral("Boolean Operation Error"))
            .informative(QStringLiteral("The boolean operation could not be computed (%1). Please try again; when memory is short, "
                                        "close other programs.")
                             .arg(QString::fromLatin1(c.says)));
        window.generateButton()->click();
        EXPECT_EQ(visibleWaitWindows(), 1);
        finishRuns();
        EXPECT_EQ(visibleWaitWindows(), 0);
        EXPECT_FALSE(MXBooleanOperation::shared().isBackgroundOperation());
        EXPECT_EQ(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
        EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
    }
    // The next Generate runs and fills slot 6.
    MXModelBoolean::defaultContext().physicalMemory = [] { return uint64_t(8000000000ULL); };
    platform::LogCapture log;
    window.generateButton()->click();
    finishRuns();
    EXPECT_FALSE(log.contains("Boolean operation already running"));
    EXPECT_NE(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
    EXPECT_EQ(visibleWaitWindows(), 0);
}

// The wax-up minus the working model, its work throwing: one alert naming what stopped it, the wait
// window closed, nothing offered for export; then the next request runs to its export.
TEST_F(BooleanWindow, AWaxUpDifferenceWhoseWorkThrowsEndsAsFailedAndTheNextOneRuns) {
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, mxtest::boxMesh(0, 10, 0, 8, 0, 4)));
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    models::Booleans models(view);
    MXModelBoolean::defaultContext().physicalMemory = []() -> uint64_t { throw std::bad_alloc(); };
    mxtest::expectAlert()
        .message(QStringLiteral("Difference Not Computed"))
        .informative(QStringLiteral("The difference of the Wax-up and the Working Model could not be computed (not enough memory). "
                                    "Please try again; when memory is short, close other programs."));
    models.differenceWaxUpModelStudyModel();
    EXPECT_EQ(visibleWaitWindows(), 1);
    finishRuns();
    EXPECT_EQ(visibleWaitWindows(), 0);
    EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
    // The next request runs: one export panel, with the difference's title.
    MXModelBoolean::defaultContext().physicalMemory = [] { return uint64_t(8000000000ULL); };
    platform::LogCapture log;
    mxtest::expectSavePanel().cancel();
    models.differenceWaxUpModelStudyModel();
    EXPECT_FALSE(log.contains("a difference is being computed"));
    EXPECT_EQ(visibleWaitWindows(), 1);
    finishRuns();
    EXPECT_EQ(visibleWaitWindows(), 0);
}

TEST_F(BooleanWindow, WaxUpDifferenceRunsOnceAtATime) {
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, mxtest::boxMesh(0, 10, 0, 8, 0, 4)));
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    models::Booleans models(view);
    platform::LogCapture log;
    models.differenceWaxUpModelStudyModel();
    models.differenceWaxUpModelStudyModel();
    EXPECT_EQ(visibleWaitWindows(), 1);
    EXPECT_TRUE(log.contains("a difference is being computed"));
    // One export panel, with the difference's title.
    mxtest::expectSavePanel().cancel();
    finishRuns();
    EXPECT_EQ(visibleWaitWindows(), 0);
    // Done: a new request runs again.
    models.differenceWaxUpModelStudyModel();
    EXPECT_EQ(visibleWaitWindows(), 1);
    mxtest::expectSavePanel().cancel();
    finishRuns();
    // Its result: the 2 mm the wax-up adds on top.
    vtkSmartPointer<vtkPolyData> difference = models.waxUpStudyModelDifference();
    ASSERT_NE(difference, nullptr);
    double bounds[6];
    difference->GetBounds(bounds);
    EXPECT_NEAR(bounds[4], 4, 0.2);
    EXPECT_NEAR(bounds[5], 6, 0.2);
}

// Two open scans (half spheres, open at their base) side by side.
vtkSmartPointer<vtkPolyData> dome(double cx, double radius) {
    auto source = vtkSmartPointer<vtkSphereSource>::New();
    source->SetCenter(cx, 0, 0);
    source->SetRadius(radius);
    source->SetThetaResolution(96);
    source->SetPhiResolution(96);
    source->SetEndPhi(90);
    source->Update();
    vtkSmartPointer<vtkPolyData> mesh = source->GetOutput();
    mesh->GetPointData()->Initialize();
    return mesh;
}

// Cancel pressed in the wait window while the models are combined: the window says so until the
// worker ends at its next poll, then closes; slot 6 keeps the result it held, nothing is told. The
// wax-up difference cancelled likewise offers nothing to export.
TEST_F(BooleanWindow, ACancelledBooleanLeavesSlot6AsItWas) {
    ASSERT_TRUE(mxtest::putModel(view, 4, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    ASSERT_TRUE(mxtest::putModel(view, 5, mxtest::boxMesh(5, 15, 2, 6, 2, 4)));
    ASSERT_TRUE(mxtest::putModel(view, 6, mxtest::boxMesh(30, 32, 0, 2, 0, 2)));
    vtkSmartPointer<vtkActor> earlier = SRViewMXModels(view).importedActorAtIndex(6);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel, mxtest::boxMesh(0, 10, 0, 8, 0, 4)));
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp, mxtest::boxMesh(0, 10, 0, 8, 0, 6)));
    std::atomic<bool> reached{false}, released{false};
    MXModelBoolean::defaultContext().stageReached = [&](const char* stage) {
        if (std::string(stage) != MXModelBoolean::kStages[2]) return;
        reached = true;
        mxtest::pollUntil([&] { return released.load(); });
    };
    MXBooleanWindowController& window = open();
    const std::function<void()> starts[] = {[&window] { window.generateButton()->click(); },
                                            [this] { models::Booleans(view).differenceWaxUpModelStudyModel(); }};
    for (const auto& start : starts) {
        reached = false;
        released = false;
        start();
        ASSERT_TRUE(mxtest::clock().runUntil([&] { return reached.load(); }));
        view3d::CancelWindow* wait = models::Booleans::waitWindow();
        ASSERT_NE(wait, nullptr);
        EXPECT_TRUE(wait->isVisible());
        wait->cancelButton()->click();
        EXPECT_EQ(wait->label()->text(), QStringLiteral("Cancelling..."));
        EXPECT_FALSE(wait->cancelButton()->isEnabled());
        released = true;
        finishRuns();
        EXPECT_EQ(visibleWaitWindows(), 0);
        EXPECT_FALSE(MXBooleanOperation::shared().isBackgroundOperation());
        EXPECT_EQ(SRViewMXModels(view).importedActorAtIndex(6), earlier.Get());
        EXPECT_FALSE(models::Booleans::cancelRunning()) << "nothing runs any more";
    }
    MXModelBoolean::defaultContext().stageReached = nullptr;
}

TEST_F(BooleanWindow, PictureOfAUnionInThe3DView) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display (MX_TEST_DISPLAY=1 under xvfb-run)";
    ASSERT_TRUE(mxtest::putModel(view, 4, dome(0, 5)));
    ASSERT_TRUE(mxtest::putModel(view, 5, dome(6, 4)));
    MXBooleanWindowController& window = open();
    window.generateButton()->click();
    finishRuns();
    ASSERT_NE(SRViewMXModels(view).importedActorAtIndex(6), nullptr);
    SRViewMXAdd add(view);
    add.setOpacity(0.0, 4);
    add.setOpacity(0.0, 5);
    controller->showWindow();
    ASSERT_TRUE(mxtest::clock().runUntil([&] {
        QApplication::processEvents();
        return view->renderWindow()->GetSize()[1] > 0;
    }));
    view->aRenderer()->ResetCamera(SRViewMXModels(view).importedActorAtIndex(6)->GetBounds());
    view->aCamera()->Elevation(50);
    view->aCamera()->Azimuth(25);
    view->aCamera()->OrthogonalizeViewUp();
    view->aRenderer()->ResetCameraClippingRange();
    view->display();
    auto grab = vtkSmartPointer<vtkWindowToImageFilter>::New();
    grab->SetInput(view->renderWindow());
    grab->ReadFrontBufferOff();
    auto writer = vtkSmartPointer<vtkPNGWriter>::New();
    // Beside the test programs, in the build folder.
    const QByteArray path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../boolean-union.png")).toLocal8Bit();
    writer->SetFileName(path.constData());
    writer->SetInputConnection(grab->GetOutputPort());
    writer->Write();
    EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));
}

TEST_F(BooleanWindow, WaxUpDifferenceNeedsBothModels) {
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorWaxUp));
    mxtest::expectAlert().message(QStringLiteral("Model Not Found")).press(QStringLiteral("OK"));
    models::Booleans(view).differenceWaxUpModelStudyModel();
    EXPECT_EQ(visibleWaitWindows(), 0);
}

}  // namespace

// The implant number sheet on a running workspace on the mandible phantom: opened from the context
// menu of an implant axis drawn with the mouse, it offers the arch's free
// numbers, writes each choice into the current-implant state and the section's record (its label,
// its panoramic mark and the information panel show it), and Cancel puts the first number back.
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>

#include "plugin/cpr/WorkspaceTools.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "tests/support/plugin/PanelDriving.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/implant/ImplantNumberWindowController.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/services/MXImplantServices.h"

namespace {

using implantfx::toN3;
using mx::ImplantNumberWindowController;
using mx::MXImplant;

class ImplantNumberSheet : public implantfx::JawRunTest {
public:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        gaps = gapCrests();
        ASSERT_GE(gaps.size(), 2u);
        other = place(gaps[0]);
        key = place(gaps[1]);
        platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(mx::MXImplantDidChangeNotification), QVariant(), this,
                                                                  [this](const platform::Notification& n) {
                                                                      if (!n.hasObject()) ++changesWithoutObject;
                                                                  });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserversOf(this);
        JawRunTest::TearDown();
    }

    // Opens the sheet as the user does: "Implant Number..." of the context menu of the current
    // section's implant axis.
    ImplantNumberWindowController* openSheet() {
        const mx::TransverseViewDataPtr record = current();
        EXPECT_TRUE(record && record->parentROI());
        if (!record || !record->parentROI()) return nullptr;
        const QStringList items =
            implantfx::contextMenuAt(view, record->parentROI()->points()[0]->point(), QStringLiteral("Implant Number..."));
        EXPECT_TRUE(items.contains(QStringLiteral("Implant Number..."))) << items.join(QStringLiteral(", ")).toStdString();
        return ImplantNumberWindowController::current();
    }
    QStringList items(const QComboBox* box) const {
        QStringList list;
        for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
        return list;
    }

    std::vector<N3Vector> gaps;
    QString other, key;
    int changesWithoutObject = 0;
};

TEST_F(ImplantNumberSheet, OffersTheFreeNumbersAndWritesEachChoiceIntoTheImplant) {
    // The other implant carries 46: the sheet leaves it out.
    filter->implantRecords().transverseViewDataDic.value(other)->setImplantNumber(QStringLiteral("46"));
    // A section holding only a measurement has a point mark without implant and without label: it
    // numbers nothing.
    const float implantPosition = current()->transverseSectionPosition();
    filter->curvedPath()->setTransverseSectionPosition(implantPosition < 0.5f ? 0.9f : 0.1f);
    filter->cprExtensions()->tools().setMXTool(1000);
    const QPointF middle(view->curDCM()->pwidth() / 2.0, view->curDCM()->pheight() / 2.0);
    implantfx::drawLine(view, middle, middle + QPointF(0, 20));
    const mx::CPRViewDataPtr point = filter->implantRecords().cprViewDataDic.value(filter->implantRecords().ftspKey);
    ASSERT_TRUE(point && !point->containsImplant() && !point->textROI());
    filter->curvedPath()->setTransverseSectionPosition(implantPosition);
    mx::MXImplantServices::shared()->cprViewRoiRefresh(*filter);
    ASSERT_EQ(filter->implantRecords().ftspKey, key);
    ImplantNumberWindowController* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->panel(), nullptr);
    EXPECT_TRUE(sheet->panel()->isVisible());
    EXPECT_EQ(sheet->panel()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->mainWindow(), view->window());
    QComboBox* box = sheet->ImplantNumberComboBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(items(box), (QStringList{"--", "48", "47", "45", "44", "43", "42", "41", "31", "32", "33", "34", "35", "36", "37", "38"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("--"));
    EXPECT_EQ(sheet->previousImplantNumber(), QStringLiteral("--"));

    // A choice: the current implant's number, its record, label and mark, at once.
    changesWithoutObject = 0;
    ASSERT_TRUE(panelfx::choose(box, QStringLiteral("36")));
    EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("36"));
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(key);
    EXPECT_EQ(record->implantNumber(), QStringLiteral("36"));
    ASSERT_TRUE(record->textROI());
    EXPECT_TRUE(record->textROI()->name().startsWith(QStringLiteral("#36: "))) << record->textROI()->name().toStdString();
    const mx::CPRViewDataPtr mark = filter->implantRecords().cprViewDataDic.value(key);
    ASSERT_TRUE(mark && mark->textROI());
    EXPECT_EQ(mark->textROI()->name(), QStringLiteral("36"));
    EXPECT_EQ(changesWithoutObject, 1);
    // The other implant keeps its own.
    EXPECT_EQ(filter->implantRecords().transverseViewDataDic.value(other)->implantNumber(), QStringLiteral("46"));
    // A pop-up without a chosen number numbers nothing.
    box->setCurrentIndex(-1);
    sheet->setImplantNumber();
    EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("36"));
    EXPECT_EQ(record->implantNumber(), QStringLiteral("36"));
    EXPECT_EQ(changesWithoutObject, 1);
    box->setCurrentIndex(box->findText(QStringLiteral("36")));

    // The information panel shows the record's number.
    filter->implantPanel().showImplantInformationPanel();
    mx::MXImplantInfoWindowController* panel = filter->implantPanel().implantInfoWindowController();
    EXPECT_EQ(panel->control<QComboBox>(QStringLiteral("numberCombo"))->currentText(), QStringLiteral("36"));
    EXPECT_EQ(panel->control<QGroupBox>(QStringLiteral("implantBox"))->title(), QStringLiteral("Implant Info (Implant 36)"));

    // OK keeps the choice; the sheet goes; no undo snapshot was taken.
    QPointer<QDialog> dialog = sheet->panel();
    sheet->okButton();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!dialog);
    EXPECT_EQ(ImplantNumberWindowController::current(), nullptr);
    EXPECT_EQ(record->implantNumber(), QStringLiteral("36"));
    EXPECT_TRUE(filter->undoManager()->registrations().empty());
}

TEST_F(ImplantNumberSheet, CancelAfterSeveralChoicesPutsTheFirstNumberBack) {
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(key);
    record->setImplantNumber(QStringLiteral("37"));
    filter->implantRecords().currentImplant.number = QStringLiteral("37");
    ImplantNumberWindowController* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QComboBox* box = sheet->ImplantNumberComboBox();
    EXPECT_EQ(box->currentText(), QStringLiteral("37"));
    ASSERT_TRUE(panelfx::choose(box, QStringLiteral("35")));
    ASSERT_TRUE(panelfx::choose(box, QStringLiteral("--")));
    EXPECT_EQ(record->implantNumber(), QStringLiteral("--"));
    changesWithoutObject = 0;
    sheet->cancelButton();
    EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("37"));
    EXPECT_EQ(record->implantNumber(), QStringLiteral("37"));
    EXPECT_EQ(filter->implantRecords().cprViewDataDic.value(key)->textROI()->name(), QStringLiteral("37"));
    EXPECT_EQ(changesWithoutObject, 1);

    // Escape ends the sheet as Cancel does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(panelfx::choose(sheet->ImplantNumberComboBox(), QStringLiteral("33")));
    EXPECT_EQ(record->implantNumber(), QStringLiteral("33"));
    QPointer<QDialog> dialog = sheet->panel();
    panelfx::sendKey(dialog, Qt::Key_Escape);
    EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("37"));
    EXPECT_EQ(record->implantNumber(), QStringLiteral("37"));
    EXPECT_EQ(ImplantNumberWindowController::current(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!dialog);
}

TEST_F(ImplantNumberSheet, TheListFollowsTheCurrentImplantsArch) {
    struct Case {
        bool maxillary;
        QStringList inUse;
        QString own;
        QStringList expected;
    };
    const Case cases[] = {
        {true, {}, "--", {"--", "18", "17", "16", "15", "14", "13", "12", "11", "21", "22", "23", "24", "25", "26", "27", "28"}},
        // The own number stays; a number in use twice goes once; an unknown one removes nothing.
        {true, {"27", "27", "99", "--", "11"}, "27", {"--", "18", "17", "16", "15", "14", "13", "12", "21", "22", "23", "24", "25", "26", "27", "28"}},
        {false, {"41", "38"}, "--", {"--", "48", "47", "46", "45", "44", "43", "42", "31", "32", "33", "34", "35", "36", "37"}},
    };
    for (const Case& c : cases) EXPECT_EQ(mx::MXImplantInfoWindowController::numberList(c.maxillary, c.inUse, c.own), c.expected);
}

}  // namespace

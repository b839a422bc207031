// The tooth numbers offered for the first implant of a run, on a maxilla and on a mandible: right
// after its axis is drawn on the section the run starts on (the section never moves), the
// information panel and the "Implant Number..." sheet list that jaw's numbers, whatever jaw the
// implant edited before it (in an earlier run) had.
#include <QComboBox>
#include <QDialog>

#include <string>

#include "tests/support/plugin/ImplantFixture.h"
#include "plugin/implant/ImplantNumberWindowController.h"
#include "plugin/implant/MXImplantInfoWindowController.h"

namespace {

using mx::ImplantNumberWindowController;

// A combo box's items, joined by spaces.
std::string items(const QComboBox* box) {
    QStringList list;
    for (int i = 0; box && i < box->count(); ++i) list << box->itemText(i);
    return list.join(QLatin1Char(' ')).toStdString();
}

const std::string kMaxillary = "-- 18 17 16 15 14 13 12 11 21 22 23 24 25 26 27 28";
const std::string kMandibular = "-- 48 47 46 45 44 43 42 41 31 32 33 34 35 36 37 38";

using FirstImplantNumbers = implantfx::JawRunTest;

TEST_F(FirstImplantNumbers, AreThoseOfTheJawOfItsAxisRightAfterPlacing) {
    for (const mx::phantom::Jaw jawKind : {mx::phantom::Jaw::Maxilla, mx::phantom::Jaw::Mandible}) {
        const bool maxilla = jawKind == mx::phantom::Jaw::Maxilla;
        SCOPED_TRACE(maxilla ? "maxilla" : "mandible");
        startOn(implantfx::makePhantom(jawKind));
        // The implant edited before, in an earlier run, was of the other jaw.
        filter->implantRecords().currentImplant.isMaxillary = !maxilla;
        filter->implantRecords().currentImplant.number = QStringLiteral("36");
        filter->implantPanel().showImplantInformationPanel();
        mx::MXImplantInfoWindowController* panel = filter->implantPanel().implantInfoWindowController();
        ASSERT_NE(panel, nullptr);

        // The axis drawn on the starting section: from the crest side into the bone, up in a
        // maxilla, down in a mandible (image y grows downwards).
        const QString key = filter->implantRecords().ftspKey;
        const QPointF entry(view->curDCM()->pwidth() / 2.0, view->curDCM()->pheight() / 2.0);
        implantfx::drawLine(view, entry, entry + QPointF(0.0, maxilla ? -60.0 : 60.0));
        ASSERT_TRUE(current() && current()->containsImplant());
        ASSERT_EQ(filter->implantRecords().ftspKey, key);

        EXPECT_EQ(filter->implantRecords().currentImplant.isMaxillary, maxilla);
        EXPECT_EQ(items(panel->control<QComboBox>(QStringLiteral("numberCombo"))), maxilla ? kMaxillary : kMandibular);
        const QStringList menu =
            implantfx::contextMenuAt(view, current()->parentROI()->points()[0]->point(), QStringLiteral("Implant Number..."));
        ASSERT_TRUE(menu.contains(QStringLiteral("Implant Number...")));
        ImplantNumberWindowController* sheet = ImplantNumberWindowController::current();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(items(sheet->ImplantNumberComboBox()), maxilla ? kMaxillary : kMandibular);
        // The new implant has no number yet: the sheet starts from none.
        EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("--"));
        EXPECT_EQ(sheet->previousImplantNumber(), QStringLiteral("--"));
        EXPECT_EQ(sheet->ImplantNumberComboBox()->currentText(), QStringLiteral("--"));
        sheet->cancelButton();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stop();
    }
}

}  // namespace

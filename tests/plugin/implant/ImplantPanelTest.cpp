// The implant information panel on a running workspace on the mandible phantom (the typed angles on
// both jaws), with implants drawn
// with the mouse at the phantom's gaps: what it shows of the selected implant, each edit stored in
// the section record and shown back, the undo snapshots of each user action, the refused entries,
// deletion, the abutment for all implants, the jog along the arch, the system view and the popover.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <cmath>
#include <functional>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/plugin/ImplantFixture.h"
#include "tests/support/plugin/JawParams.h"
#include "tests/support/plugin/PanelDriving.h"
#include "host/view2d/ROIWindow.h"
#include "platform/Announcements.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/implant/MXDimPopoverViewController.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/logic/RecordEditor.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/MXCatalogue.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXImplantServices.h"

namespace {

using implantfx::toN3;
using mx::MXImplant;
using mx::MXImplantInfoWindowController;
using mx::TransverseViewDataPtr;
using panelfx::choose;

class ImplantPanel : public implantfx::JawRunTest {
public:
    void SetUp() override {
        JawRunTest::SetUp();
        const bool maxilla = jawKind() == mx::phantom::Jaw::Maxilla;
        if (maxilla) {
            static const std::shared_ptr<implantfx::JawPhantom> upper = implantfx::makePhantom(mx::phantom::Jaw::Maxilla);
            startOn(upper);
        } else {
            static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
            startOn(mandible);
        }
        gaps = gapCrests();
        ASSERT_GE(gaps.size(), 2u);
        // Into the bone: down from a mandibular crest, up from a maxillary one.
        first = place(gaps[0], maxilla ? -14.0 : 14.0);
        second = place(gaps[1], maxilla ? -14.0 : 14.0);
        // The panel shows the implant of the current section (the second).
        filter->implantPanel().showImplantInformationPanel();
        panel = filter->implantPanel().implantInfoWindowController();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->window()->isVisible());
        pluginfx::processEventsUntil([] { return true; }, 50);
        ASSERT_NE(filter->undoManager(), nullptr);
        filter->undoManager()->clearRegistrations();
    }

    // The jaw of the phantom the run plans on.
    virtual mx::phantom::Jaw jawKind() const { return mx::phantom::Jaw::Mandible; }
    TransverseViewDataPtr record(const QString& key) const { return filter->implantRecords().transverseViewDataDic.value(key); }
    TransverseViewDataPtr shown() const { return record(panel->selectedFtspKey()); }
    template <class T>
    T* c(const char* name) const {
        T* widget = panel->control<T>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    size_t snapshots() const { return filter->undoManager()->registrations().size(); }
    const mx::MXCatalogueDyn& catalogue() const { return *filter->catalogue(); }

    std::vector<N3Vector> gaps;
    QString first, second;
    MXImplantInfoWindowController* panel = nullptr;
};

// ---- What the panel shows --------------------------------------------------------------------------

TEST_F(ImplantPanel, ShowsTheSelectedImplantOfTheCurrentSection) {
    EXPECT_EQ(panel->sortedKeys(), (QStringList{std::min(first, second), std::max(first, second)}));
    EXPECT_EQ(panel->selectedFtspKey(), filter->implantRecords().ftspKey);
    const TransverseViewDataPtr r = shown();
    ASSERT_TRUE(r);

    // The implant list: "#<i>: <short name> <width> x <length> (<number>)", along the arch.
    auto* implants = c<QComboBox>("implantCombo");
    ASSERT_EQ(implants->count(), 2);
    const int index = int(panel->sortedKeys().indexOf(filter->implantRecords().ftspKey));
    EXPECT_EQ(implants->currentIndex(), index);
    EXPECT_EQ(implants->currentText(), QStringLiteral("#%1: %2 %3 x %4 (--)")
                                           .arg(index + 1)
                                           .arg(mx::MXCatalogue::implantShortNameForImplantIdEnum(r->implantId()))
                                           .arg(double(r->implantWidth()) * 10.0, 0, 'f', 1)
                                           .arg(double(r->implantLength()) * 10.0, 0, 'f', 1));
    EXPECT_EQ(c<QGroupBox>("implantBox")->title(), QStringLiteral("Implant Info"));

    // The numbers of the mandible, "--" chosen.
    auto* numbers = c<QComboBox>("numberCombo");
    ASSERT_EQ(numbers->count(), 17);
    EXPECT_EQ(numbers->itemText(1), QStringLiteral("48"));
    EXPECT_EQ(numbers->itemText(16), QStringLiteral("38"));
    EXPECT_EQ(numbers->currentText(), QStringLiteral("--"));

    // Maker and system; the default system is marked and its box cannot be unchecked.
    EXPECT_EQ(c<QComboBox>("companyCombo")->currentData().toLongLong(), catalogue().companyIdForImplantId(r->implantId()));
    EXPECT_EQ(c<QComboBox>("systemCombo")->currentData().toLongLong(), r->implantId());
    EXPECT_EQ(c<QLabel>("systemLabelLite")->text(), catalogue().stringForImplantId(r->implantId()) + QStringLiteral(" (Default)"));
    EXPECT_TRUE(c<QCheckBox>("systemDefaultCheckBox")->isChecked());
    EXPECT_FALSE(c<QCheckBox>("systemDefaultCheckBox")->isEnabled());

    // Sizes: the record's width among the system's, the lengths of that width.
    auto* widths = c<QComboBox>("widthCombo");
    EXPECT_EQ(widths->count(), int(catalogue().availableWidthsForImplantId(r->implantId()).size()));
    EXPECT_FLOAT_EQ(widths->currentData().toFloat(), r->implantWidth());
    EXPECT_EQ(widths->currentText(), QString::number(double(r->implantWidth()) * 10.0, 'f', 1));
    EXPECT_NEAR(c<QComboBox>("lengthCombo")->currentData().toDouble(), double(r->implantLength()) * 10.0, 1e-4);

    // Angles: the limits, the sliders and the fields.
    EXPECT_EQ(c<QLabel>("blSliderMinValue")->text(), QStringLiteral("-90"));
    EXPECT_EQ(c<QLabel>("blSliderMaxValue")->text(), QStringLiteral("90"));
    EXPECT_EQ(c<QLabel>("mdSliderMinValue")->text(), QStringLiteral("-60"));
    EXPECT_EQ(c<QLabel>("mdSliderMaxValue")->text(), QStringLiteral("60"));
    EXPECT_EQ(c<QSlider>("blSlider")->value(), int(std::lround(r->implantBLAngle() * 10.0f)));
    // Whole degrees, unpadded: "0", not "00".
    EXPECT_EQ(c<QLineEdit>("blAngleTextField")->text(), QString::number(int(std::lround(r->implantBLAngle()))));
    EXPECT_EQ(c<QLineEdit>("mdAngleTextField")->text(), QStringLiteral("0"));
    EXPECT_TRUE(c<QAbstractButton>("flipButton")->isEnabled());
    EXPECT_TRUE(c<QAbstractButton>("ROIInfoButton")->isEnabled());
    // The automatic display box keeps the preference but is not offered.
    EXPECT_FALSE(c<QCheckBox>("autoDisplayCheckButton")->isEnabled());
    EXPECT_TRUE(c<QCheckBox>("autoDisplayCheckButton")->isChecked());

    // The other implant: chosen in the list, the section moves to it.
    const QString other = panel->sortedKeys().at(1 - index);
    panelfx::chooseIndex(implants, 1 - index);
    EXPECT_EQ(panel->selectedFtspKey(), other);
    EXPECT_EQ(filter->implantRecords().ftspKey, other);
    EXPECT_EQ(filter->implantRecords().indexOfSelectedImplant, 1 - index);
    EXPECT_EQ(snapshots(), 0u);
}

TEST_F(ImplantPanel, AnIndexBeyondTheListShowsTheLastImplantAndNoImplantDisablesTheControls) {
    filter->implantRecords().indexOfSelectedImplant = 7;
    panel->configure();
    EXPECT_EQ(panel->selectedFtspKey(), panel->sortedKeys().last());
    filter->implantRecords().indexOfSelectedImplant = -1;
    panel->configure();
    EXPECT_EQ(panel->selectedFtspKey(), panel->sortedKeys().last());

    for (const QString& key : {first, second}) record(key)->removeImplantData();
    panel->configure();
    EXPECT_TRUE(panel->sortedKeys().isEmpty());
    EXPECT_EQ(c<QLabel>("systemLabelLite")->text(), QStringLiteral("--"));
    for (const char* name : {"implantCombo", "numberCombo", "widthCombo", "lengthCombo", "systemCombo"}) {
        EXPECT_EQ(c<QComboBox>(name)->count(), 0) << name;
        EXPECT_FALSE(c<QComboBox>(name)->isEnabled()) << name;
    }
    for (const char* name : {"blSlider", "mdSlider", "mdPositionSlider", "muSlider"}) {
        EXPECT_FALSE(c<QSlider>(name)->isEnabled()) << name;
        EXPECT_EQ(c<QSlider>(name)->value(), 0) << name;
    }
    for (const char* name : {"flipButton", "ROIInfoButton", "deleteButton", "muCheckbox", "discardCheckBox", "autoWidthCheckBox"})
        EXPECT_FALSE(c<QAbstractButton>(name)->isEnabled()) << name;
    for (const char* name : {"blAngleTextField", "mdAngleTextField"}) {
        EXPECT_FALSE(c<QLineEdit>(name)->isEnabled()) << name;
        EXPECT_EQ(c<QLineEdit>(name)->text(), QStringLiteral("0")) << name;
    }
    EXPECT_TRUE(c<QRadioButton>("muRadio1")->isChecked());
}

// ---- Edits: stored, shown back, one snapshot per user action -------------------------------------------

struct EditCase {
    const char* name;
    std::function<void(ImplantPanel&)> edit;
    std::function<void(ImplantPanel&, const TransverseViewDataPtr&)> check;
    size_t snapshots;
};

TEST_F(ImplantPanel, EachEditIsStoredInTheRecordShownBackAndTakesItsSnapshots) {
    const qint64 system = shown()->implantId();
    const qint64 company = catalogue().companyIdForImplantId(system);
    // Another system of the same maker and a system of another maker.
    qint64 sibling = -1;
    for (qint64 id : catalogue().implantIdsForImplantCompanyId(company))
        if (id != system && catalogue().isMultiUnitAllowedForImplantId(id)) sibling = id;
    ASSERT_GE(sibling, 0);
    const qint64 otherCompany = company == 0 ? 1 : 0;

    const EditCase cases[] = {
        {"number", [](ImplantPanel& t) { ASSERT_TRUE(choose(t.c<QComboBox>("numberCombo"), "46")); },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_EQ(r->implantNumber(), QStringLiteral("46"));
             EXPECT_EQ(t.c<QComboBox>("numberCombo")->currentText(), QStringLiteral("46"));
             EXPECT_EQ(t.c<QGroupBox>("implantBox")->title(), QStringLiteral("Implant Info (Implant 46)"));
             EXPECT_TRUE(t.c<QComboBox>("implantCombo")->currentText().endsWith(QStringLiteral("(46)")));
             ASSERT_TRUE(r->textROI());
             EXPECT_TRUE(r->textROI()->name().startsWith(QStringLiteral("#46: "))) << r->textROI()->name().toStdString();
         },
         1},
        {"multi-unit on",
         [](ImplantPanel& t) { t.c<QCheckBox>("muCheckbox")->click(); },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_TRUE(r->hasMultiunit());
             EXPECT_TRUE(t.c<QRadioButton>("muRadio2")->isEnabled());
             EXPECT_EQ(t.c<QComboBox>("muHeightPopUpButton")->currentText(), QStringLiteral("2.5"));
             EXPECT_EQ(t.c<QComboBox>("muDiameterPopUpButton")->currentText(), QStringLiteral("4.8"));
             EXPECT_EQ(t.c<QComboBox>("tcmuHeightPopUpButton")->currentText(), QStringLiteral("11.0"));
         },
         1},
        {"not in the guide",
         [](ImplantPanel& t) { t.c<QCheckBox>("discardCheckBox")->click(); },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_TRUE(r->discardFromDrillguide());
             EXPECT_TRUE(t.c<QCheckBox>("discardCheckBox")->isChecked());
         },
         1},
        {"BL angle typed",
         [](ImplantPanel& t) { panelfx::type(t.c<QLineEdit>("blAngleTextField"), QStringLiteral("12")); },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_NEAR(r->implantBLAngle(), 12.0f, 0.2f);
             EXPECT_EQ(t.c<QLineEdit>("blAngleTextField")->text(), QStringLiteral("12"));
             EXPECT_EQ(t.c<QSlider>("blSlider")->value(), int(std::lround(r->implantBLAngle() * 10.0f)));
         },
         1},
        {"BL angle typed, one digit",
         [](ImplantPanel& t) { panelfx::type(t.c<QLineEdit>("blAngleTextField"), QStringLiteral("5")); },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_NEAR(r->implantBLAngle(), 5.0f, 0.2f);
             EXPECT_EQ(t.c<QLineEdit>("blAngleTextField")->text(), QStringLiteral("5"));
         },
         1},
        {"MD angle typed",
         [](ImplantPanel& t) { panelfx::type(t.c<QLineEdit>("mdAngleTextField"), QStringLiteral("-7")); },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_FLOAT_EQ(r->implantMDAngle(), -7.0f);
             EXPECT_EQ(t.c<QLineEdit>("mdAngleTextField")->text(), QStringLiteral("-7"));
             EXPECT_FALSE(t.c<QAbstractButton>("flipButton")->isEnabled());
         },
         1},
        {"MD slider dragged",
         [](ImplantPanel& t) { panelfx::drag(t.c<QSlider>("mdSlider"), 200, 6); },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_NEAR(r->implantMDAngle(), 20.0f, 1.0f);
             EXPECT_NEAR(double(r->implantMDAngle()) * 10.0, double(t.c<QSlider>("mdSlider")->value()), 0.6);
         },
         1},
        {"BL slider dragged",
         [](ImplantPanel& t) { panelfx::drag(t.c<QSlider>("blSlider"), -150, 5); },
         [](ImplantPanel&, const TransverseViewDataPtr& r) { EXPECT_NEAR(r->implantBLAngle(), -15.0f, 1.5f); },
         1},
        {"parallelise",
         [](ImplantPanel& t) { t.c<QAbstractButton>("parallelizeButton")->click(); },
         [](ImplantPanel&, const TransverseViewDataPtr&) {},
         1},
        {"width",
         [](ImplantPanel& t) {
             auto* widths = t.c<QComboBox>("widthCombo");
             ASSERT_TRUE(panelfx::chooseIndex(widths, widths->count() - 1));
         },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             const auto& widths = t.catalogue().availableWidthsForImplantId(r->implantId());
             EXPECT_FLOAT_EQ(r->implantWidth(), float(widths.back()));
             EXPECT_FLOAT_EQ(t.c<QComboBox>("widthCombo")->currentData().toFloat(), float(widths.back()));
         },
         1},
        {"length",
         [](ImplantPanel& t) { ASSERT_TRUE(panelfx::chooseIndex(t.c<QComboBox>("lengthCombo"), 0)); },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             const std::vector<double> lengths = t.catalogue().availableLengthsForImplantId(r->implantId(), r->implantWidth());
             ASSERT_FALSE(lengths.empty());
             EXPECT_NEAR(double(r->implantLength()), lengths.front(), 1e-6);
             EXPECT_NEAR(t.c<QComboBox>("lengthCombo")->currentData().toDouble(), lengths.front() * 10.0, 1e-4);
         },
         1},
        {"automatic width on",
         [](ImplantPanel& t) {
             ASSERT_FALSE(t.c<QCheckBox>("autoWidthCheckBox")->isChecked());
             t.c<QCheckBox>("autoWidthCheckBox")->click();
         },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_TRUE(r->autoWidth());
             // The redisplay measured the bone and fitted the catalogue.
             EXPECT_GT(r->implantWidth(), 0.0f);
             EXPECT_TRUE(t.c<QCheckBox>("autoWidthCheckBox")->isChecked());
             EXPECT_FALSE(t.c<QComboBox>("widthCombo")->isEnabled());
         },
         1},
        // Off again: the implant comes back to the width chosen by hand before (the last of the
        // system's widths, chosen above), not to the width the bone gave it.
        {"automatic width off",
         [](ImplantPanel& t) {
             ASSERT_TRUE(t.c<QCheckBox>("autoWidthCheckBox")->isChecked());
             t.c<QCheckBox>("autoWidthCheckBox")->click();
         },
         [](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_FALSE(r->autoWidth());
             const auto& widths = t.catalogue().availableWidthsForImplantId(r->implantId());
             EXPECT_FLOAT_EQ(r->implantWidth(), float(widths.back()));
             EXPECT_FALSE(t.c<QCheckBox>("autoWidthCheckBox")->isChecked());
             EXPECT_TRUE(t.c<QComboBox>("widthCombo")->isEnabled());
             EXPECT_FLOAT_EQ(t.c<QComboBox>("widthCombo")->currentData().toFloat(), float(widths.back()));
         },
         1},
        {"system of the same maker",
         [sibling](ImplantPanel& t) {
             auto* systems = t.c<QComboBox>("systemCombo");
             ASSERT_TRUE(panelfx::chooseIndex(systems, systems->findData(QVariant::fromValue<qlonglong>(sibling))));
         },
         [sibling](ImplantPanel& t, const TransverseViewDataPtr& r) {
             EXPECT_EQ(r->implantId(), sibling);
             EXPECT_EQ(t.c<QComboBox>("systemCombo")->currentData().toLongLong(), sibling);
             EXPECT_FALSE(t.c<QCheckBox>("systemDefaultCheckBox")->isChecked());
             EXPECT_TRUE(t.c<QCheckBox>("systemDefaultCheckBox")->isEnabled());
             // The width was refitted to the new system's catalogue.
             const auto& widths = t.catalogue().availableWidthsForImplantId(sibling);
             EXPECT_TRUE(std::any_of(widths.begin(), widths.end(), [&](double w) { return float(w) == r->implantWidth(); }));
         },
         1},
        {"maker",
         [otherCompany](ImplantPanel& t) {
             auto* companies = t.c<QComboBox>("companyCombo");
             ASSERT_TRUE(panelfx::chooseIndex(companies, companies->findData(QVariant::fromValue<qlonglong>(otherCompany))));
         },
         [otherCompany](ImplantPanel& t, const TransverseViewDataPtr& r) {
             // The new maker's first system in title order.
             QStringList titles;
             for (qint64 id : t.catalogue().implantIdsForImplantCompanyId(otherCompany)) titles << mx::MXCatalogue::implantShortNameForImplantIdEnum(id);
             std::sort(titles.begin(), titles.end());
             EXPECT_EQ(t.catalogue().companyIdForImplantId(r->implantId()), otherCompany);
             EXPECT_EQ(mx::MXCatalogue::implantShortNameForImplantIdEnum(r->implantId()), titles.first());
             EXPECT_EQ(t.c<QComboBox>("companyCombo")->currentData().toLongLong(), otherCompany);
         },
         1},
    };
    for (const EditCase& e : cases) {
        SCOPED_TRACE(e.name);
        const size_t before = snapshots();
        e.edit(*this);
        const TransverseViewDataPtr r = shown();
        ASSERT_TRUE(r);
        e.check(*this, r);
        EXPECT_EQ(snapshots() - before, e.snapshots);
        for (size_t i = before; i < snapshots(); ++i)
            EXPECT_EQ(filter->undoManager()->registrations()[i], (mx::MXUndoRegistration{QStringLiteral("registerUndoImplantAtKey"), panel->selectedFtspKey()}));
    }
}

TEST_F(ImplantPanel, AbutmentValuesAndDefaultsAreStoredWithoutSnapshots) {
    c<QCheckBox>("muCheckbox")->click();
    const size_t before = snapshots();
    const TransverseViewDataPtr r = shown();

    ASSERT_TRUE(choose(c<QComboBox>("muHeightPopUpButton"), "3.5"));
    EXPECT_DOUBLE_EQ(r->muHeight(), 3.5);
    // S sets the abutment and the TCMU diameter; the TCMU list follows.
    c<QAbstractButton>("muSDiameterButton")->click();
    EXPECT_DOUBLE_EQ(r->muDiameter(), 4.0);
    EXPECT_DOUBLE_EQ(r->tcmuDiameter(), 4.0);
    auto* tcmuDiameters = c<QComboBox>("tcmuDiameterPopUpButton");
    ASSERT_EQ(tcmuDiameters->count(), 2);
    EXPECT_EQ(tcmuDiameters->itemText(0), QStringLiteral("4.0"));
    EXPECT_EQ(tcmuDiameters->itemText(1), QStringLiteral("5.0"));
    ASSERT_TRUE(choose(tcmuDiameters, "5.0"));
    EXPECT_DOUBLE_EQ(r->tcmuDiameter(), 5.0);
    EXPECT_DOUBLE_EQ(r->muDiameter(), 4.0);
    c<QAbstractButton>("muRDiameterButton")->click();
    EXPECT_DOUBLE_EQ(r->muDiameter(), 4.8);
    EXPECT_EQ(c<QComboBox>("tcmuDiameterPopUpButton")->itemText(1), QStringLiteral("5.8"));
    ASSERT_TRUE(choose(c<QComboBox>("muDiameterPopUpButton"), "4.5"));
    EXPECT_DOUBLE_EQ(r->muDiameter(), 4.5);
    ASSERT_TRUE(choose(c<QComboBox>("tcmuHeightPopUpButton"), "9.0"));
    EXPECT_DOUBLE_EQ(r->tcmuHeight(), 9.0);
    panelfx::drag(c<QSlider>("muSlider"), 90);
    EXPECT_NEAR(r->muRotation(), 90.0, 3.0);
    EXPECT_EQ(int(r->muRotation()), c<QSlider>("muSlider")->value());

    EXPECT_EQ(snapshots(), before);
    // The default width: the preference and the class state (choosing the width takes its snapshot).
    auto* widths = c<QComboBox>("widthCombo");
    ASSERT_TRUE(panelfx::chooseIndex(widths, 0));
    const size_t afterChoice = snapshots();
    EXPECT_EQ(afterChoice, before + 1);
    ASSERT_FALSE(c<QCheckBox>("widthDefaultCheckBox")->isChecked());
    c<QCheckBox>("widthDefaultCheckBox")->click();
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.defaultImplantWidth, r->implantWidth());
    EXPECT_FALSE(mx::MXUserDefaults::implantAutoDiameter());
    EXPECT_NEAR(mx::MXUserDefaults::favoriteImplantDiameter(), double(r->implantWidth()) * 10.0, 1e-5);
    EXPECT_TRUE(c<QCheckBox>("widthDefaultCheckBox")->isChecked());
    EXPECT_FALSE(c<QCheckBox>("widthDefaultCheckBox")->isEnabled());

    // The default system.
    const qint64 system = r->implantId();
    qint64 sibling = -1;
    for (qint64 id : catalogue().implantIdsForImplantCompanyId(catalogue().companyIdForImplantId(system)))
        if (id != system) sibling = id;
    ASSERT_GE(sibling, 0);
    r->setImplantId(sibling);
    panel->configure();
    c<QCheckBox>("systemDefaultCheckBox")->click();
    EXPECT_EQ(filter->implantRecords().currentImplant.defaultImplantId, sibling);
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(QStringLiteral("MPRImplantIdKey")), sibling);
    EXPECT_TRUE(c<QCheckBox>("systemDefaultCheckBox")->isChecked());
    EXPECT_TRUE(c<QLabel>("systemLabelLite")->text().endsWith(QStringLiteral("(Default)")));
    // The maker's systems: the default one's entry carries the mark, the others none.
    auto* systems = c<QComboBox>("systemCombo");
    ASSERT_GE(systems->count(), 2);
    for (int i = 0; i < systems->count(); ++i)
        EXPECT_EQ(systems->itemText(i).endsWith(QStringLiteral("(Default)")), systems->itemData(i).toLongLong() == sibling)
            << systems->itemText(i).toStdString();

    // Nothing of this took a snapshot, nor does the TCMU value for all implants.
    ASSERT_TRUE(choose(c<QComboBox>("tcmuHeightPopUpButton"), "13.0"));
    c<QAbstractButton>("tcmuApplyHeigthToAllButton")->click();
    EXPECT_EQ(snapshots(), afterChoice);
}

// The default-width box is checked (and then offers nothing) for the width new implants take: the
// same chosen width, or an automatic width while new implants take theirs from the bone.
TEST_F(ImplantPanel, TheDefaultWidthBoxMarksTheWidthNewImplantsTake) {
    struct Case {
        const char* name;
        float defaultWidth;  // cm, 0: automatic
        float width;
        bool automatic;
        bool isDefault;
    };
    const Case cases[] = {
        {"chosen width, automatic default", 0.0f, 0.41f, false, false},
        {"automatic width, automatic default", 0.0f, 0.41f, true, true},
        {"the default width", 0.41f, 0.41f, false, true},
        {"another width", 0.41f, 0.45f, false, false},
        {"automatic width, chosen default", 0.41f, 0.45f, true, false},
    };
    const TransverseViewDataPtr r = shown();
    ASSERT_NE(r, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filter->implantRecords().currentImplant.defaultImplantWidth = c.defaultWidth;
        r->setImplantWidth(c.width);
        r->setAutoWidth(c.automatic);
        panel->configure();
        auto* box = this->c<QCheckBox>("widthDefaultCheckBox");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), c.isDefault);
        EXPECT_EQ(box->isEnabled(), !c.isDefault);
    }
}

// The record shown lost its implant before the panel was refreshed: the edits that need an implant
// (automatic width, default width, the dimensions popover) change nothing and take no snapshot.
TEST_F(ImplantPanel, EditsOfARecordThatLostItsImplantChangeNothing) {
    ASSERT_TRUE(panelfx::chooseIndex(c<QComboBox>("widthCombo"), 0));
    ASSERT_FALSE(c<QCheckBox>("widthDefaultCheckBox")->isChecked());
    ASSERT_TRUE(c<QCheckBox>("widthDefaultCheckBox")->isEnabled());
    const float defaultWidth = filter->implantRecords().currentImplant.defaultImplantWidth;
    const TransverseViewDataPtr r = shown();
    r->removeImplantData();
    const bool automatic = r->autoWidth();
    const size_t before = snapshots();

    c<QCheckBox>("widthDefaultCheckBox")->click();
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.defaultImplantWidth, defaultWidth);
    c<QCheckBox>("autoWidthCheckBox")->click();
    EXPECT_EQ(r->autoWidth(), automatic);
    c<QAbstractButton>("systemInlineButton")->click();
    EXPECT_EQ(panel->dimPopover(), nullptr);
    EXPECT_EQ(snapshots(), before);
}

// What the panel offers is what a restored record may hold (TransverseViewDataRanges, which the
// plan's restore applies): every abutment size of its pop-ups, the TCMU diameters of either
// multi-unit diameter button, the rotation slider and both angle sliders, their ends the limits.
TEST_F(ImplantPanel, EveryValueThePanelOffersIsOneARestoredRecordMayHold) {
    using R = mx::TransverseViewDataRanges;
    c<QCheckBox>("muCheckbox")->click();
    const auto entries = [this](const char* popUp) {
        std::vector<double> values;
        auto* box = c<QComboBox>(popUp);
        for (int i = 0; i < box->count(); ++i) values.push_back(box->itemText(i).toDouble());
        return values;
    };
    const struct {
        const char* popUp;
        double minimum, maximum;
    } popUps[] = {{"muHeightPopUpButton", R::kMinMuHeight, R::kMaxMuHeight},
                  {"muDiameterPopUpButton", R::kMinMuDiameter, R::kMaxMuDiameter},
                  {"tcmuHeightPopUpButton", R::kMinTcmuHeight, R::kMaxTcmuHeight}};
    for (const auto& p : popUps) {
        SCOPED_TRACE(p.popUp);
        const std::vector<double> values = entries(p.popUp);
        ASSERT_FALSE(values.empty());
        EXPECT_DOUBLE_EQ(*std::min_element(values.begin(), values.end()), p.minimum);
        EXPECT_DOUBLE_EQ(*std::max_element(values.begin(), values.end()), p.maximum);
    }
    for (const char* button : {"muSDiameterButton", "muRDiameterButton"}) {
        c<QAbstractButton>(button)->click();
        EXPECT_GE(shown()->muDiameter(), R::kMinMuDiameter) << button;
        EXPECT_LE(shown()->muDiameter(), R::kMaxMuDiameter) << button;
    }
    for (const char* diameter : {"3.5", "6.0"}) {
        SCOPED_TRACE(diameter);
        ASSERT_TRUE(choose(c<QComboBox>("muDiameterPopUpButton"), diameter));
        for (double v : entries("tcmuDiameterPopUpButton")) {
            EXPECT_GE(v, R::kMinTcmuDiameter);
            EXPECT_LE(v, R::kMaxTcmuDiameter);
        }
    }
    EXPECT_DOUBLE_EQ(entries("tcmuDiameterPopUpButton").back(), R::kMaxTcmuDiameter);
    auto* rotation = c<QSlider>("muSlider");
    EXPECT_DOUBLE_EQ(rotation->minimum(), 0.0);
    EXPECT_DOUBLE_EQ(rotation->maximum(), R::kMaxMuRotation);
    // The angle sliders count tenths of a degree and reach no further than the edits allow.
    EXPECT_LE(c<QSlider>("mdSlider")->maximum() / 10.0, double(R::kMaxMDAngle));
    EXPECT_GE(c<QSlider>("mdSlider")->minimum() / 10.0, -double(R::kMaxMDAngle));
    EXPECT_LE(c<QSlider>("blSlider")->maximum() / 10.0, double(R::kMaxBLAngle) + 1e-6);
    EXPECT_GE(c<QSlider>("blSlider")->minimum() / 10.0, -double(R::kMaxBLAngle) - 1e-6);
}

// Each user action is one "ImplantChanged", posted by the implant's editor, and the panel follows it
// by itself (no edit refreshes the panel): the flip, which went out unannounced, a length chosen and
// an angle typed, each on either implant the panel shows.
TEST_F(ImplantPanel, EachEditIsOneImplantChangedAndThePanelShowsTheRecordAfterIt) {
    std::vector<QStringList> posts;
    platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(mx::MXImplantDidChangeNotification), QVariant(), this,
        [&](const platform::Notification& n) { posts.push_back(mx::implant::RecordEditor::changedKeys(n)); });
    // The panel's angle fields and length as the record holds them (the fields show whole degrees).
    const auto showsTheRecord = [this](const TransverseViewDataPtr& r) {
        EXPECT_NEAR(c<QLineEdit>("blAngleTextField")->text().toDouble(), double(r->implantBLAngle()), 0.5);
        EXPECT_NEAR(c<QLineEdit>("mdAngleTextField")->text().toDouble(), double(r->implantMDAngle()), 0.5);
        EXPECT_NEAR(c<QComboBox>("lengthCombo")->currentData().toDouble(), double(r->implantLength()) * 10.0, 1e-4);
        EXPECT_EQ(c<QAbstractButton>("flipButton")->isEnabled(), r->implantMDAngle() == 0.0f);
    };
    const auto typeAngle = [this](const char* field, const char* text) { panelfx::type(c<QLineEdit>(field), QString::fromLatin1(text)); };
    const struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"the flip button", [&] { c<QAbstractButton>("flipButton")->click(); }},
        {"the shortest length chosen", [&] { ASSERT_TRUE(panelfx::chooseIndex(c<QComboBox>("lengthCombo"), 0)); }},
        {"a bucco-lingual angle typed", [&] { typeAngle("blAngleTextField", "12"); }},
        {"a mesio-distal angle typed", [&] { typeAngle("mdAngleTextField", "-7"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TransverseViewDataPtr r = shown();
        const QString key = panel->selectedFtspKey();
        posts.clear();
        k.act();
        pluginfx::processEventsUntil([] { return true; }, 20);
        EXPECT_EQ(posts, std::vector<QStringList>{{key}});
        showsTheRecord(r);
    }
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
}

TEST_F(ImplantPanel, FlipRegionInfoTcmuForAllAndAutoDisplayDoTheirWork) {
    const TransverseViewDataPtr r = shown();
    const QString other = filter->implantRecords().ftspKey == first ? second : first;

    // Flip turns the current section's implant end for end (MD angle 0: the button is offered).
    ASSERT_TRUE(c<QAbstractButton>("flipButton")->isEnabled());
    const mx::RelativePointList axis = r->parentROIRelativePoints();
    c<QAbstractButton>("flipButton")->click();
    EXPECT_EQ(r->parentROIRelativePoints()[0].y, axis[1].y);
    EXPECT_EQ(r->parentROIRelativePoints()[1].y, axis[0].y);

    // Region info opens the host's region window on the implant's region of the transverse view:
    // its contour cut from the 3D body while the 3D window is open, its outline otherwise.
    auto regionWindows = [] {
        std::vector<ROIWindow*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (ROIWindow* candidate = ROIWindow::fromWindow(window); candidate && candidate->isVisible()) windows.push_back(candidate);
        return windows;
    };
    ASSERT_NE(filter->srController(), nullptr);
    c<QAbstractButton>("ROIInfoButton")->click();
    ASSERT_EQ(regionWindows().size(), 1u);
    EXPECT_EQ(regionWindows()[0]->curROI()->comments(), QLatin1String(mx::MXROICommentImplantContourTitle));
    regionWindows()[0]->close();
    pluginfx::close3DWindow(filter);
    ASSERT_EQ(filter->srController(), nullptr);
    mx::MXImplantServices::shared()->loadROIfromDIC(*filter);
    ASSERT_TRUE(c<QAbstractButton>("ROIInfoButton")->isEnabled());
    c<QAbstractButton>("ROIInfoButton")->click();
    ASSERT_EQ(regionWindows().size(), 1u);
    EXPECT_EQ(regionWindows()[0]->curROI()->comments(), QLatin1String(mx::MXROICommentImplantTitle));
    regionWindows()[0]->close();

    // The TCMU diameter goes to every implant with an abutment, and only to those.
    c<QCheckBox>("muCheckbox")->click();
    ASSERT_TRUE(r->hasMultiunit());
    ASSERT_FALSE(record(other)->hasMultiunit());
    const double otherDiameter = record(other)->tcmuDiameter();
    ASSERT_TRUE(choose(c<QComboBox>("tcmuDiameterPopUpButton"), "5.8"));
    r->setTcmuDiameter(4.8);
    c<QAbstractButton>("tcmuApplyDiameterToAllButton")->click();
    EXPECT_DOUBLE_EQ(r->tcmuDiameter(), 5.8);
    EXPECT_DOUBLE_EQ(record(other)->tcmuDiameter(), otherDiameter);
    EXPECT_EQ(c<QComboBox>("tcmuDiameterPopUpButton")->currentText(), QStringLiteral("5.8"));
    record(other)->setHasMultiunit(true);
    c<QAbstractButton>("tcmuApplyDiameterToAllButton")->click();
    EXPECT_DOUBLE_EQ(record(other)->tcmuDiameter(), 5.8);

    // The automatic display box, though not offered, stores its state.
    auto* autoDisplay = c<QCheckBox>("autoDisplayCheckButton");
    for (bool on : {false, true}) {
        autoDisplay->setChecked(on);
        panel->autoDisplayAction();
        EXPECT_EQ(platform::UserDefaults::standard().boolForKey(QStringLiteral("MPRImplantInfoPanelAutoDisplayOn")), on);
    }
    // The flip and the rest took no snapshot; the abutment box took its one.
    EXPECT_EQ(snapshots(), 1u);
}

TEST_F(ImplantPanel, ABuiltGuideAnsweredNoKeepsAnglesParallelismAndTheFlip) {
    ASSERT_NE(filter->getSRView(), nullptr);
    auto guide = std::make_shared<mx::MXDrillGuide>();
    guide->renderMode = 0;  // a built guide
    mx::SRViewMXDrillGuide(filter->getSRView()).setDrillGuide(guide);
    const TransverseViewDataPtr r = shown();
    const float bl = r->implantBLAngle(), md = r->implantMDAngle();
    const mx::RelativePointList axis = r->parentROIRelativePoints();
    struct Case {
        const char* name;
        std::function<void(ImplantPanel&)> edit;
    };
    const Case cases[] = {
        {"BL slider", [](ImplantPanel& t) { t.c<QSlider>("blSlider")->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"MD slider", [](ImplantPanel& t) { t.c<QSlider>("mdSlider")->triggerAction(QAbstractSlider::SliderPageStepSub); }},
        {"MD angle typed", [](ImplantPanel& t) { panelfx::type(t.c<QLineEdit>("mdAngleTextField"), QStringLiteral("9")); }},
        {"parallelise", [](ImplantPanel& t) { t.c<QAbstractButton>("parallelizeButton")->click(); }},
        {"flip", [](ImplantPanel& t) { t.c<QAbstractButton>("flipButton")->click(); }},
    };
    for (const Case& e : cases) {
        SCOPED_TRACE(e.name);
        mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("No"));
        e.edit(*this);
        EXPECT_FLOAT_EQ(r->implantBLAngle(), bl);
        EXPECT_FLOAT_EQ(r->implantMDAngle(), md);
        EXPECT_EQ(r->parentROIRelativePoints()[0].y, axis[0].y);
        EXPECT_EQ(r->parentROIRelativePoints()[1].y, axis[1].y);
        // The controls show the stored angles again.
        EXPECT_EQ(c<QSlider>("blSlider")->value(), int(std::lround(bl * 10.0f)));
        EXPECT_EQ(c<QSlider>("mdSlider")->value(), int(std::lround(md * 10.0f)));
        EXPECT_EQ(c<QLineEdit>("mdAngleTextField")->text(), QStringLiteral("0"));
        EXPECT_EQ(snapshots(), 0u);
    }
}

// A built guide answered Yes: each angle edit asks its question once (the panel asks it, the axis edit
// does not ask again), then the implant takes the angle with one snapshot.
TEST_F(ImplantPanel, ABuiltGuideAnsweredYesIsAskedOnceAndTheAngleChanges) {
    ASSERT_NE(filter->getSRView(), nullptr);
    const TransverseViewDataPtr r = shown();
    // A slider's angle is where its drag ended (tenths of a degree).
    const auto slid = [](const char* slider) { return [slider](ImplantPanel& t) { return t.c<QSlider>(slider)->value() / 10.0f; }; };
    const auto typed = [](float angle) { return [angle](ImplantPanel&) { return angle; }; };
    struct Case {
        const char* name;
        std::function<void(ImplantPanel&)> edit;
        float (mx::TransverseViewData::*angle)() const;
        std::function<float(ImplantPanel&)> expected;
    };
    const Case cases[] = {
        {"BL slider", [](ImplantPanel& t) { panelfx::drag(t.c<QSlider>("blSlider"), -150, 1); }, &mx::TransverseViewData::implantBLAngle,
         slid("blSlider")},
        {"MD slider", [](ImplantPanel& t) { panelfx::drag(t.c<QSlider>("mdSlider"), 200, 1); }, &mx::TransverseViewData::implantMDAngle,
         slid("mdSlider")},
        {"BL typed", [](ImplantPanel& t) { panelfx::type(t.c<QLineEdit>("blAngleTextField"), QStringLiteral("14")); },
         &mx::TransverseViewData::implantBLAngle, typed(14.0f)},
        {"MD typed", [](ImplantPanel& t) { panelfx::type(t.c<QLineEdit>("mdAngleTextField"), QStringLiteral("-9")); },
         &mx::TransverseViewData::implantMDAngle, typed(-9.0f)},
    };
    for (const Case& e : cases) {
        SCOPED_TRACE(e.name);
        auto guide = std::make_shared<mx::MXDrillGuide>();
        guide->renderMode = 0;  // a built guide
        mx::SRViewMXDrillGuide(filter->getSRView()).setDrillGuide(guide);
        const float before = ((*r).*e.angle)();
        const size_t snapshotsBefore = snapshots();
        mxtest::expectAlert().message(QStringLiteral("Built Drill Guide found")).press(QStringLiteral("Yes"));
        e.edit(*this);
        mxtest::clock().drain();
        EXPECT_NE(((*r).*e.angle)(), before);
        EXPECT_NEAR(((*r).*e.angle)(), e.expected(*this), 1e-4);
        EXPECT_EQ(snapshots(), snapshotsBefore + 1);
    }
}

// The angle fields of an implant in either jaw take the limits the panel shows beside the sliders
// (BL -90 to 90, of which the implant keeps at most 89.9; MD -60 to 60), each with its snapshot; a
// value past a limit and text that is no finite number are refused with one alert naming the field
// and its range: the implant keeps its angle and its axis, the field shows the angle again, and no
// snapshot is taken.
class ImplantPanelOnJaw : public ImplantPanel, public ::testing::WithParamInterface<mx::phantom::Jaw> {
public:
    mx::phantom::Jaw jawKind() const override { return GetParam(); }
};

TEST_P(ImplantPanelOnJaw, TypedAnglesTakeTheShownLimitsAndRefuseTheRest) {
    const TransverseViewDataPtr r = shown();
    ASSERT_TRUE(r);
    const struct {
        const char* field;
        const char* caption;
        double limit;       // the shown limit, either way
        float (mx::TransverseViewData::*angle)() const;
        float kept;         // what the implant keeps of the limit
    } fields[] = {
        {"blAngleTextField", "BL angle (°)", 90.0, &mx::TransverseViewData::implantBLAngle, 89.9f},
        {"mdAngleTextField", "MD angle (°)", 60.0, &mx::TransverseViewData::implantMDAngle, 60.0f},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        auto* field = c<QLineEdit>(f.field);
        for (const double limit : {f.limit, -f.limit}) {
            const size_t before = snapshots();
            panelfx::type(field, QString::number(limit));
            EXPECT_NEAR(((*r).*f.angle)(), limit > 0 ? f.kept : -f.kept, 1e-4);
            EXPECT_EQ(snapshots(), before + 1);
        }
        const float angle = ((*r).*f.angle)();
        const mx::RelativePointList axis = r->parentROIRelativePoints();
        const QString shownText = field->text();
        const QString message = QStringLiteral("%1 takes a number from %2 to %3.")
                                    .arg(QString::fromUtf8(f.caption), QString::number(-f.limit), QString::number(f.limit));
        for (const QString& typed : {QString::number(f.limit + 0.1), QString::number(-f.limit - 0.1), QStringLiteral("nan"),
                                     QStringLiteral("inf"), QStringLiteral("-inf"), QStringLiteral("1e400"), QString(),
                                     QStringLiteral("abc"), QStringLiteral("1x")}) {
            SCOPED_TRACE(typed.toStdString());
            mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(message);
            const size_t before = snapshots();
            const size_t alerts = mxtest::responder().shown().size();
            panelfx::type(field, typed);
            EXPECT_EQ(mxtest::responder().shown().size(), alerts + 1);
            EXPECT_FLOAT_EQ(((*r).*f.angle)(), angle);
            EXPECT_EQ(r->parentROIRelativePoints()[0].x, axis[0].x);
            EXPECT_EQ(r->parentROIRelativePoints()[1].x, axis[1].x);
            EXPECT_EQ(r->parentROIRelativePoints()[1].y, axis[1].y);
            EXPECT_EQ(field->text(), shownText);
            EXPECT_EQ(snapshots(), before);
        }
    }
    // Leaving a field unchanged edits nothing and asks nothing.
    const size_t before = snapshots();
    c<QLineEdit>("mdAngleTextField")->setFocus();
    panelfx::sendKey(c<QLineEdit>("mdAngleTextField"), Qt::Key_Return);
    EXPECT_EQ(snapshots(), before);
}

INSTANTIATE_TEST_SUITE_P(BothJaws, ImplantPanelOnJaw, ::testing::Values(mx::phantom::Jaw::Mandible, mx::phantom::Jaw::Maxilla),
                         mxtest::JawParamName());

TEST_F(ImplantPanel, DeletionTakesItsSnapshotOnlyWhenTheUserAnswersYes) {
    const QString key = panel->selectedFtspKey();
    mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("No"));
    c<QAbstractButton>("deleteButton")->click();
    mxtest::clock().drain();
    EXPECT_TRUE(record(key)->containsImplant());
    EXPECT_EQ(snapshots(), 0u);

    mxtest::expectAlert().message(QStringLiteral("Delete Implant")).press(QStringLiteral("Yes"));
    c<QAbstractButton>("deleteButton")->click();
    mxtest::clock().drain();
    EXPECT_TRUE(!record(key) || !record(key)->containsImplant());
    ASSERT_EQ(snapshots(), 1u);
    EXPECT_EQ(filter->undoManager()->registrations()[0].key, key);
    // The panel lists the one left, which it now shows, selected on the panoramic view too.
    EXPECT_EQ(panel->sortedKeys().size(), 1);
    EXPECT_EQ(c<QComboBox>("implantCombo")->count(), 1);
    const QString left = panel->sortedKeys().value(0);
    EXPECT_EQ(panel->selectedFtspKey(), left);
    const mx::CPRViewDataPtr mark = filter->implantRecords().cprViewDataDic.value(left);
    ASSERT_TRUE(mark && mark->markROI() && record(left));
    EXPECT_EQ(mark->markROI()->rgbcolor(), record(left)->implantROIColor());
    EXPECT_NE(mark->markROI()->rgbcolor(), (RGBColor{205 * 257, 240 * 257, 184 * 257}));
}

TEST_F(ImplantPanel, AbutmentForAllSkipsSystemsWithoutAbutmentsAndRemovingClearsEvery) {
    // The first implant takes a system whose catalogue entry forbids a multi-unit abutment.
    qint64 forbidden = -1;
    for (int id = 0; id < catalogue().numberOfImplants() && forbidden < 0; ++id)
        if (!catalogue().isMultiUnitAllowedForImplantId(id) && !catalogue().isBoneScrewForImplantId(id) && !catalogue().isAnchorPinForImplantId(id))
            forbidden = id;
    ASSERT_GE(forbidden, 0);
    const QString other = filter->implantRecords().ftspKey == first ? second : first;
    record(other)->setImplantId(forbidden);
    const TransverseViewDataPtr r = shown();
    c<QCheckBox>("muCheckbox")->click();
    ASSERT_TRUE(choose(c<QComboBox>("muHeightPopUpButton"), "3.0"));
    ASSERT_TRUE(choose(c<QComboBox>("muDiameterPopUpButton"), "4.5"));
    r->setMuAngle(17.0);
    const size_t before = snapshots();

    QStringList posted;
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(mx::MXImplantDidChangeNotification), QVariant(), this,
                                                              [&](const platform::Notification& n) {
                                                                  posted << mx::implant::RecordEditor::changedKeys(n);
                                                              });
    c<QAbstractButton>("muAddToAllButton")->click();
    EXPECT_FALSE(record(other)->hasMultiunit());
    EXPECT_TRUE(r->hasMultiunit());
    EXPECT_DOUBLE_EQ(r->muHeight(), 3.0);
    EXPECT_DOUBLE_EQ(r->muDiameter(), 4.5);
    EXPECT_DOUBLE_EQ(r->muAngle(), 0.0);
    EXPECT_FALSE(posted.contains(other));

    // Removing clears every implant's abutment, announcing each in one announcement.
    record(other)->setHasMultiunit(true);
    posted.clear();
    c<QAbstractButton>("muRemoveFromAllButton")->click();
    EXPECT_FALSE(record(other)->hasMultiunit());
    EXPECT_FALSE(r->hasMultiunit());
    EXPECT_TRUE(posted.contains(first) && posted.contains(second));
    EXPECT_EQ(snapshots(), before);
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
}

TEST_F(ImplantPanel, AbutmentAngleChoosesItsRadio) {
    const TransverseViewDataPtr r = shown();
    r->setHasMultiunit(true);
    const std::pair<double, const char*> cases[] = {{15.0, "muRadio1"}, {15.5, "muRadio2"}, {17.5, "muRadio2"}, {17.6, "muRadio4"},
                                                    {29.0, "muRadio4"}, {29.1, "muRadio3"}, {0.0, "muRadio1"}};
    for (const auto& [angle, radio] : cases) {
        r->setMuAngle(angle);
        panel->configure();
        EXPECT_TRUE(c<QRadioButton>(radio)->isChecked()) << angle;
    }
    // A radio stores its angle (one snapshot each).
    const std::pair<const char*, double> radios[] = {{"muRadio3", 30.0}, {"muRadio4", 18.0}, {"muRadio2", 17.0}, {"muRadio1", 0.0}};
    for (const auto& [radio, angle] : radios) {
        const size_t before = snapshots();
        c<QRadioButton>(radio)->click();
        EXPECT_DOUBLE_EQ(r->muAngle(), angle) << radio;
        EXPECT_EQ(snapshots(), before + 1) << radio;
    }
}

TEST_F(ImplantPanel, NumbersOfOtherImplantsAreNotOffered) {
    const QString other = filter->implantRecords().ftspKey == first ? second : first;
    record(other)->setImplantNumber(QStringLiteral("36"));
    mx::MXImplantServices::shared()->cprViewRoiRefresh(*filter);
    panel->configure();
    auto* numbers = c<QComboBox>("numberCombo");
    EXPECT_EQ(numbers->findText(QStringLiteral("36")), -1);
    EXPECT_EQ(numbers->count(), 16);
    EXPECT_EQ(numbers->itemText(0), QStringLiteral("--"));
    // The implant's own number stays offered even when another carries it too.
    shown()->setImplantNumber(QStringLiteral("36"));
    panel->configure();
    EXPECT_EQ(numbers->currentText(), QStringLiteral("36"));
}

TEST_F(ImplantPanel, JogAlongTheArchMovesTheImplantAndGoesBackToZeroNearItsEnd) {
    auto* jog = c<QSlider>("mdPositionSlider");
    const TransverseViewDataPtr r = shown();
    const float start = r->transverseSectionPosition();
    // Let go at 40 % of the range: the implant moved by the slider's value (thousandths of the
    // curve), the slider stays and the next move counts from there. One snapshot for the drag.
    panelfx::drag(jog, 40, 4);
    mxtest::clock().drain();
    EXPECT_GT(jog->value(), 30);
    EXPECT_NEAR(r->transverseSectionPosition(), start + float(jog->value()) / 1000.0f, 1e-4);
    EXPECT_NEAR(panel->previousMDPosition(), float(jog->value()) / 1000.0f, 1e-6);
    EXPECT_TRUE(panel->isDragging());
    EXPECT_EQ(panel->selectedFtspKey(), mx::MaxillonPluginFilter::ftspKeyWithFtsp(r->transverseSectionPosition()));
    EXPECT_EQ(snapshots(), 1u);
    // Let go at the end: back to 0, the implant stays where it went.
    panelfx::drag(jog, jog->maximum(), 4);
    mxtest::clock().drain();
    EXPECT_EQ(jog->value(), 0);
    EXPECT_FALSE(panel->isDragging());
    EXPECT_FLOAT_EQ(panel->previousMDPosition(), 0.0f);
    EXPECT_NEAR(r->transverseSectionPosition(), start + 0.1f, 1e-4);
    EXPECT_EQ(snapshots(), 2u);
}

// Let go at 80 % of the range the jog stays where it is and the next move counts from there; only
// beyond 90 % does it go back to 0.
TEST_F(ImplantPanel, JogLetGoAt80PercentStaysAndBeyond90PercentGoesBack) {
    auto* jog = c<QSlider>("mdPositionSlider");
    const TransverseViewDataPtr r = shown();
    const float start = r->transverseSectionPosition();
    panelfx::drag(jog, jog->maximum() * 8 / 10, 4);
    mxtest::clock().drain();
    const int kept = jog->value();
    EXPECT_NEAR(kept, jog->maximum() * 8 / 10, jog->maximum() / 50);
    EXPECT_TRUE(panel->isDragging());
    EXPECT_NEAR(panel->previousMDPosition(), float(kept) / 1000.0f, 1e-6);
    EXPECT_NEAR(r->transverseSectionPosition(), start + float(kept) / 1000.0f, 1e-4);
    panelfx::drag(jog, jog->maximum() * 95 / 100, 4);
    mxtest::clock().drain();
    EXPECT_EQ(jog->value(), 0);
    EXPECT_FALSE(panel->isDragging());
    EXPECT_FLOAT_EQ(panel->previousMDPosition(), 0.0f);
    EXPECT_GT(r->transverseSectionPosition(), start + float(kept) / 1000.0f);
}

TEST_F(ImplantPanel, SystemViewRevealGrowsTheWindowAndASecondPressMeanwhileOnlyFlipsTheButton) {
    auto* disclosure = c<QToolButton>("disclosureButton");
    auto* systemView = c<QWidget>("systemView");
    ASSERT_TRUE(systemView->isHidden());
    const QRect before = panel->window()->geometry();
    disclosure->click();
    EXPECT_TRUE(panel->isAnimating());
    EXPECT_FALSE(systemView->isHidden());
    EXPECT_EQ(panel->window()->width(), before.width() + 137);
    EXPECT_EQ(panel->window()->height(), before.height() + 40);
    const bool state = disclosure->isChecked();
    disclosure->click();
    EXPECT_EQ(disclosure->isChecked(), state);  // flipped back
    EXPECT_FALSE(systemView->isHidden());
    mxtest::clock().advance(0.3);
    EXPECT_FALSE(panel->isAnimating());
    // Hiding gives the window its size back at once.
    disclosure->click();
    EXPECT_TRUE(systemView->isHidden());
    EXPECT_FALSE(panel->isAnimating());
    EXPECT_EQ(panel->window()->size(), before.size());
}

TEST_F(ImplantPanel, PopoverListsTheSystemsSizesAndIsMadeAgainAfterClosing) {
    const TransverseViewDataPtr r = shown();
    c<QAbstractButton>("systemInlineButton")->click();
    mx::MXDimPopoverViewController* popover = panel->dimPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->implantId(), r->implantId());
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->widthsLabel()->text().split(' ', Qt::SkipEmptyParts).size(),
              int(catalogue().availableWidthsForImplantId(r->implantId()).size()));
    popover->close();
    EXPECT_EQ(panel->dimPopover(), nullptr);
}

// The panel's undo and redo keys are the 3D view's: Command-Z and Shift-Command-Z with the left- or
// right-hand keys alike; any other modifier makes them no shortcut.
TEST_F(ImplantPanel, UndoAndRedoKeysAcceptEitherHandsModifierKeys) {
    // X11 key symbols of the modifier keys (the platform tells the hands apart by them).
    constexpr quint32 kShiftL = 0xffe1, kShiftR = 0xffe2, kControlL = 0xffe3, kControlR = 0xffe4;
    struct Case {
        const char* name;
        std::vector<std::pair<int, quint32>> held;  // modifier keys pressed before Z
        Qt::KeyboardModifiers modifiers;
        const char* text;
        int undos, redos;  // requests the key adds
    };
    const Case cases[] = {
        {"left Command", {{Qt::Key_Control, kControlL}}, Qt::ControlModifier, "z", 1, 0},
        {"right Command", {{Qt::Key_Control, kControlR}}, Qt::ControlModifier, "z", 1, 0},
        {"left Command and left Shift", {{Qt::Key_Control, kControlL}, {Qt::Key_Shift, kShiftL}}, Qt::ControlModifier | Qt::ShiftModifier,
         "Z", 0, 1},
        {"right Command and right Shift", {{Qt::Key_Control, kControlR}, {Qt::Key_Shift, kShiftR}},
         Qt::ControlModifier | Qt::ShiftModifier, "Z", 0, 1},
        {"left Command and right Shift", {{Qt::Key_Control, kControlL}, {Qt::Key_Shift, kShiftR}}, Qt::ControlModifier | Qt::ShiftModifier,
         "Z", 0, 1},
        {"Option added", {{Qt::Key_Control, kControlR}}, Qt::ControlModifier | Qt::AltModifier, "z", 0, 0},
        {"Control added", {{Qt::Key_Control, kControlL}}, Qt::ControlModifier | Qt::MetaModifier, "z", 0, 0},
        {"no Command", {}, Qt::NoModifier, "z", 0, 0},
    };
    const auto modifierKey = [this](QEvent::Type type, int key, quint32 symbol, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers, 0, symbol, 0);
        QApplication::sendEvent(panel->window(), &event);
    };
    // An edit to undo and redo, its step closed.
    const float angle = shown()->implantMDAngle();
    panelfx::type(c<QLineEdit>("mdAngleTextField"), QStringLiteral("-7"));
    mxtest::clock().drain();
    ASSERT_FLOAT_EQ(shown()->implantMDAngle(), -7.0f);
    ASSERT_NE(angle, -7.0f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        platform::Event::resetModifierKeys();
        // Each case starts from the edit; a redo key from the edit undone.
        if (k.redos) {
            filter->undoManager()->undo();
            mxtest::clock().drain();
            ASSERT_FLOAT_EQ(shown()->implantMDAngle(), angle);
        }
        const int undos = filter->undoManager()->undoRequests(), redos = filter->undoManager()->redoRequests();
        const float before = shown()->implantMDAngle();
        for (const auto& [key, symbol] : k.held) modifierKey(QEvent::KeyPress, key, symbol, Qt::NoModifier);
        panelfx::sendKey(panel->window(), Qt::Key_Z, k.modifiers, QString::fromLatin1(k.text));
        for (const auto& [key, symbol] : k.held) modifierKey(QEvent::KeyRelease, key, symbol, Qt::NoModifier);
        mxtest::clock().drain();
        EXPECT_EQ(filter->undoManager()->undoRequests() - undos, k.undos);
        EXPECT_EQ(filter->undoManager()->redoRequests() - redos, k.redos);
        // An undo brings the angle before the edit back, a redo the edited one; otherwise it stays.
        EXPECT_FLOAT_EQ(shown()->implantMDAngle(), k.undos ? angle : k.redos ? -7.0f : before);
        if (k.undos) {
            filter->undoManager()->redo();
            mxtest::clock().drain();
        }
        ASSERT_FLOAT_EQ(shown()->implantMDAngle(), -7.0f);
    }
    platform::Event::resetModifierKeys();
}

// A refresh shows and does nothing else. A new system's width is fitted by the system's edit itself
// (one snapshot and one "ImplantChanged" for both); the refreshes after it, by the window's own
// trigger ("ImplantDisplay") and by showing the window again, take no undo step, announce nothing
// and leave the record as it is.
TEST_F(ImplantPanel, ARefreshTakesNoUndoStepAndAnnouncesNothing) {
    const TransverseViewDataPtr r = shown();
    ASSERT_TRUE(r);
    // A width chosen by hand, which a new system's widths may lack.
    if (c<QCheckBox>("autoWidthCheckBox")->isChecked()) c<QCheckBox>("autoWidthCheckBox")->click();
    ASSERT_FALSE(r->autoWidth());
    ASSERT_GT(r->implantWidth(), 0.0f);
    const float width = r->implantWidth();
    // A system (of either maker) whose widths lack the chosen one.
    auto* systems = c<QComboBox>("systemCombo");
    auto* companies = c<QComboBox>("companyCombo");
    const auto lacksWidth = [&](qint64 id) {
        const std::vector<double>& widths = catalogue().availableWidthsForImplantId(id);
        return !widths.empty() && std::none_of(widths.begin(), widths.end(), [&](double w) { return float(w) == width; });
    };
    qint64 target = -1;
    for (int i = 0; i < companies->count() && target < 0; ++i)
        for (qint64 id : catalogue().implantIdsForImplantCompanyId(companies->itemData(i).toLongLong()))
            if (id != r->implantId() && lacksWidth(id)) {
                ASSERT_TRUE(panelfx::chooseIndex(companies, i));
                target = id;
                break;
            }
    ASSERT_GE(target, 0) << "no system without the width " << width;
    QStringList changed;
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(mx::MXImplantDidChangeNotification), QVariant(), this,
                                                              [&](const platform::Notification& n) { changed << n.object.toString(); });
    const size_t before = snapshots();
    ASSERT_TRUE(panelfx::chooseIndex(systems, systems->findData(QVariant::fromValue<qlonglong>(target))));
    EXPECT_EQ(r->implantId(), target);
    const std::vector<double>& widths = catalogue().availableWidthsForImplantId(target);
    EXPECT_TRUE(std::any_of(widths.begin(), widths.end(), [&](double w) { return float(w) == r->implantWidth(); })) << r->implantWidth();
    EXPECT_EQ(c<QComboBox>("widthCombo")->currentData().toFloat(), r->implantWidth());
    EXPECT_EQ(snapshots(), before + 1);
    EXPECT_EQ(changed, QStringList{panel->selectedFtspKey()});
    mxtest::clock().drain();

    // The refreshes.
    changed.clear();
    const TransverseViewDataPtr kept = r->copy();
    const size_t steps = snapshots();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(mx::MXTransverseViewImplantDisplayNotification));
    filter->implantPanel().hideImplantInformationPanel();
    filter->implantPanel().toogleImplantInformationPanel();
    ASSERT_TRUE(panel->window()->isVisible());
    EXPECT_EQ(snapshots(), steps);
    EXPECT_TRUE(changed.isEmpty()) << changed.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(platform::Announcements::isPending(mx::implant::RecordEditor::announcementName(), &filter->implantRecords().transverseViewDataDic));
    EXPECT_EQ(r->implantId(), kept->implantId());
    EXPECT_EQ(r->implantWidth(), kept->implantWidth());
    EXPECT_EQ(r->implantLength(), kept->implantLength());
    EXPECT_EQ(r->autoWidth(), kept->autoWidth());
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
}

TEST_F(ImplantPanel, ABurnedDrillVolumeBlocksSystemAndSizeEditsWithItsQuestion) {
    const TransverseViewDataPtr r = shown();
    const qint64 system = r->implantId();
    filter->implantRecords().currentImplant.ROIVolume = std::make_shared<ROI>(5, 0.5, 0.5, QPointF(0, 0));
    mxtest::expectAlert().message(QStringLiteral("Drill Volume")).press(QStringLiteral("No"));
    auto* systems = c<QComboBox>("systemCombo");
    ASSERT_GE(systems->count(), 2);
    panelfx::chooseIndex(systems, systems->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(r->implantId(), system);
    EXPECT_EQ(systems->currentData().toLongLong(), system);
    EXPECT_EQ(snapshots(), 0u);
    filter->implantRecords().currentImplant.ROIVolume = nullptr;
}

TEST_F(ImplantPanel, ClosesWithThePlugInAndTheToolbarItemFollowsIt) {
    EXPECT_EQ(filter->toolbar().implantInfoToolbarImageName(), QStringLiteral("ImplantInfo"));
    filter->implantPanel().toogleImplantInformationPanel();
    EXPECT_FALSE(panel->window()->isVisible());
    EXPECT_EQ(filter->toolbar().implantInfoToolbarImageName(), QStringLiteral("ImplantInfoDisabled"));
    filter->implantPanel().toogleImplantInformationPanel();
    EXPECT_TRUE(panel->window()->isVisible());
    filter->implantPanel().hideImplantInformationPanel();
    EXPECT_FALSE(panel->window()->isVisible());
    filter->implantPanel().showImplantInformationPanel();
    EXPECT_TRUE(panel->window()->isVisible());
    QPointer<QWidget> window = panel->window();
    stop();
    EXPECT_TRUE(!window || !window->isVisible());
}

}  // namespace

// The preferences window: every control shows the stored preference and stores what the user
// types, steps or clicks at once (a stepper or the slider exactly as typing); values out of range
// and text that is no number are refused; the resets store the registered sizes; the fit is
// applied to every sleeve of the plan while a 3D view with a guide is known.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/MenuChoice.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/RefreshChecks.h"
#include "host/surface/SRController.h"
#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "tests/support/TestSupport.h"
#include "tests/support/plugin/PreviewRequests.h"

namespace {

using mx::MXImplant;
using mx::MXPreferences;
using mx::MXUserDefaults;

using mxtest::store;

class PreferencesWindow : public pluginfx::PluginRunTest {
public:
    void SetUp() override {
        PluginRunTest::SetUp();
        platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(mx::MXImplantDidChangeNotification), QVariant(), this,
                                                                  [this](const platform::Notification&) { ++implantChanges; });
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        platform::NotificationCenter::defaultCenter().removeObserversOf(this);
        preferences.reset();
        PluginRunTest::TearDown();
    }
    MXPreferences& window() {
        if (!preferences) preferences = std::make_unique<MXPreferences>();
        return *preferences;
    }
    template <class T>
    T* c(const char* name) {
        T* widget = window().control<T>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString text(const char* field) { return c<QLineEdit>(field)->text(); }
    // The window made first (it knows the 3D views opened from then on), then a run whose 3D window
    // opens; answers its 3D view.
    SRView* startWithA3DView() {
        window();
        storeCurve(pluginfx::archNodes(5));
        start();
        EXPECT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        SRView* view = filter->getSRView();
        EXPECT_NE(view, nullptr);
        return view;
    }
    // The 3D view gets a typed guide of two nodes (its setting announces the guide's change).
    static void attachAGuide(SRView* view) {
        auto guide = std::make_shared<mx::MXDrillGuide>();
        guide->setType(mx::MXDrillGuideTypeToothSupported);
        guide->point3DPositionArray = {QVariant::fromValue(platform::Point3D(0, 0, 0)), QVariant::fromValue(platform::Point3D(10, 0, 0))};
        mx::SRViewMXDrillGuide(view).setDrillGuide(guide);
    }
    // The same, and the window is told (the announcement delivered).
    static void giveTheViewAGuide(SRView* view) {
        attachAGuide(view);
        platform::Announcements::deliverPending();
    }

    std::unique_ptr<MXPreferences> preferences;
    int implantChanges = 0;
};

TEST_F(PreferencesWindow, ShowsTheStoredPreferences) {
    MXUserDefaults::setBOOL(true, QStringLiteral("openSRViewAtPluginStartKey"));
    MXUserDefaults::setBOOL(false, QStringLiteral("askForClippingKey"));
    MXUserDefaults::setBOOL(false, QStringLiteral("askForClosingSRViewKey"));
    MXUserDefaults::setBOOL(true, QStringLiteral("MXFix3DpointOffset"));
    MXUserDefaults::setDouble(4.5, QStringLiteral("favoriteImplantDiameterKey"));
    MXUserDefaults::setInteger(3, QStringLiteral("MPRImplantIdKey"));
    MXUserDefaults::setDouble(5.2, QStringLiteral("drillSleeveNarrowInnerDiameterKey"));
    MXUserDefaults::setDouble(18.5, QStringLiteral("drillSleeveSmallDrillLengthKey"));

    EXPECT_EQ(c<QTabWidget>("advancedTabView")->count(), 2);
    EXPECT_TRUE(c<QCheckBox>("autoSRViewCheckBox")->isChecked());
    EXPECT_FALSE(c<QCheckBox>("askClippingCheckBox")->isChecked());
    EXPECT_FALSE(c<QCheckBox>("askClosingSRViewCheckBox")->isChecked());
    // The stored 3D point offset is shown too.
    EXPECT_TRUE(c<QCheckBox>("fix3DPointOffsetCheckBox")->isChecked());
    EXPECT_FALSE(c<QCheckBox>("autoDiameterCheckBox")->isChecked());
    EXPECT_EQ(text("implantDiameterTextField"), QStringLiteral("4.5"));
    EXPECT_DOUBLE_EQ(c<QDoubleSpinBox>("implantDiameterStepper")->value(), 4.5);
    EXPECT_TRUE(c<QLineEdit>("implantDiameterTextField")->isEnabled());
    EXPECT_TRUE(c<QDoubleSpinBox>("implantDiameterStepper")->isEnabled());
    auto* systems = c<QComboBox>("implantSystemPopUp");
    EXPECT_EQ(systems->count(), 42);
    EXPECT_EQ(systems->currentIndex(), 3);
    EXPECT_TRUE(systems->currentText().endsWith(QStringLiteral(" (Default)")));
    EXPECT_FALSE(systems->itemText(0).contains(QStringLiteral("(Default)")));
    EXPECT_EQ(text("NDDrillSleeveTextField"), QStringLiteral("5.2"));
    EXPECT_EQ(text("WDDrillSleeveTextField"), QStringLiteral("5.4"));
    EXPECT_EQ(text("SDrillTextField"), QStringLiteral("18.5"));
    EXPECT_EQ(text("MDrillTextField"), QStringLiteral("22.0"));
    EXPECT_EQ(text("LDrillTextField"), QStringLiteral("25.0"));
    EXPECT_DOUBLE_EQ(c<QDoubleSpinBox>("LDrillStepper")->value(), 25.0);
    // The registered fit 1.05: 5 %, and the sleeves' diameters times the fit.
    EXPECT_EQ(text("fitTextField"), QStringLiteral("5.0"));
    EXPECT_EQ(c<QSlider>("fitSlider")->value(), 50);
    EXPECT_EQ(text("fitNDCalcTextField"), QStringLiteral("5.46"));
    EXPECT_EQ(text("fitWDCalcTextField"), QStringLiteral("5.67"));
    // No 3D view known: the fit cannot be applied.
    EXPECT_FALSE(c<QAbstractButton>("fitApplyButton")->isEnabled());
}

struct TypedCase {
    const char* field;
    const char* typed;
    const char* key;
    double stored;
    const char* shown;
};

TEST_F(PreferencesWindow, TypedValuesAreStoredAtOnce) {
    const TypedCase cases[] = {
        {"implantDiameterTextField", "4.5", "favoriteImplantDiameterKey", 4.5, "4.5"},
        {"NDDrillSleeveTextField", "5.2", "drillSleeveNarrowInnerDiameterKey", 5.2, "5.2"},
        {"WDDrillSleeveTextField", "5.6", "drillSleeveWideInnerDiameterKey", 5.6, "5.6"},
        {"SDrillTextField", "18", "drillSleeveSmallDrillLengthKey", 18.0, "18.0"},
        {"MDrillTextField", "21.5", "drillSleeveMediumDrillLengthKey", 21.5, "21.5"},
        {"LDrillTextField", "26", "drillSleeveLongDrillLengthKey", 26.0, "26.0"},
        {"fitTextField", "10", "MPRDrillSleeveInnerFitFactorKey", 1.1, "10.0"},
        {"fitTextField", "-20", "MPRDrillSleeveInnerFitFactorKey", 0.8, "-20.0"},
    };
    for (const TypedCase& t : cases) {
        SCOPED_TRACE(t.field);
        panelfx::type(c<QLineEdit>(t.field), QString::fromLatin1(t.typed));
        EXPECT_NEAR(store().doubleForKey(QString::fromLatin1(t.key)), t.stored, 1e-12);
        EXPECT_EQ(text(t.field), QString::fromLatin1(t.shown));
    }
    // The diameter is also the width of new implants (cm), announced.
    panelfx::type(c<QLineEdit>("implantDiameterTextField"), QStringLiteral("3.8"));
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.defaultImplantWidth, 0.38f);
    EXPECT_GE(implantChanges, 2);
    // The results follow the stored fit (1.1 typed above, then -20 %).
    panelfx::type(c<QLineEdit>("fitTextField"), QStringLiteral("10"));
    EXPECT_EQ(text("fitNDCalcTextField"), QStringLiteral("5.72"));
    EXPECT_EQ(text("fitWDCalcTextField"), QStringLiteral("6.16"));
    EXPECT_EQ(c<QSlider>("fitSlider")->value(), 100);
}

// Each field takes the values its stepper (the fit: its slider) reaches, limits included; a value
// past a limit and text that is no finite number are refused with one alert naming the field and
// its range, and the stored value stays (and shows again).
TEST_F(PreferencesWindow, ValuesOutOfRangeAndTextThatIsNoNumberAreRefused) {
    const struct {
        const char* field;
        const char* key;
        const char* caption;
        double minimum, maximum;
        double factor;  // stored = offset + typed x factor
        double offset;
    } fields[] = {
        {"implantDiameterTextField", "favoriteImplantDiameterKey", "Implant diameter (mm)", 2.0, 8.0, 1.0, 0.0},
        {"NDDrillSleeveTextField", "drillSleeveNarrowInnerDiameterKey", "Narrow sleeve inner diameter (mm)", 2.0, 8.0, 1.0, 0.0},
        {"WDDrillSleeveTextField", "drillSleeveWideInnerDiameterKey", "Wide sleeve inner diameter (mm)", 2.0, 8.0, 1.0, 0.0},
        {"SDrillTextField", "drillSleeveSmallDrillLengthKey", "Small drill length (mm)", 5.0, 30.0, 1.0, 0.0},
        {"MDrillTextField", "drillSleeveMediumDrillLengthKey", "Medium drill length (mm)", 5.0, 30.0, 1.0, 0.0},
        {"LDrillTextField", "drillSleeveLongDrillLengthKey", "Long drill length (mm)", 5.0, 30.0, 1.0, 0.0},
        {"fitTextField", "MPRDrillSleeveInnerFitFactorKey", "Sleeve fit (%)", -20.0, 20.0, 0.01, 1.0},
    };
    for (const auto& f : fields) {
        const QString range = QStringLiteral("%1 takes a number from %2 to %3.")
                                  .arg(QString::fromLatin1(f.caption), QString::number(f.minimum), QString::number(f.maximum));
        // The limits are taken.
        for (double limit : {f.minimum, f.maximum}) {
            SCOPED_TRACE(std::string(f.field) + " <- " + std::to_string(limit));
            panelfx::type(c<QLineEdit>(f.field), QString::number(limit));
            EXPECT_NEAR(store().doubleForKey(QString::fromLatin1(f.key)), f.offset + limit * f.factor, 1e-12);
        }
        const QString shown = text(f.field);
        const double stored = store().doubleForKey(QString::fromLatin1(f.key));
        const QString pastMinimum = QString::number(f.minimum - 0.01), pastMaximum = QString::number(f.maximum + 0.01);
        for (const QString& typed : {pastMinimum, pastMaximum, QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("-inf"),
                                     QStringLiteral("1e400"), QStringLiteral(""), QStringLiteral("abc"), QStringLiteral("1..2")}) {
            SCOPED_TRACE(std::string(f.field) + " <- " + typed.toStdString());
            mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(range).buttons({QStringLiteral("OK")});
            const size_t alerts = mxtest::responder().shown().size();
            panelfx::type(c<QLineEdit>(f.field), typed);
            EXPECT_EQ(mxtest::responder().shown().size(), alerts + 1);
            EXPECT_DOUBLE_EQ(store().doubleForKey(QString::fromLatin1(f.key)), stored);
            EXPECT_EQ(text(f.field), shown);
        }
    }
    // Only the diameters that were taken announced a new default width.
    EXPECT_EQ(implantChanges, 2);
}

// A locale with a decimal comma: the comma is its decimal separator, the point is understood too,
// and a group separator never multiplies the value.
TEST_F(PreferencesWindow, TypedNumbersFollowTheUsersLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    panelfx::type(c<QLineEdit>("NDDrillSleeveTextField"), QStringLiteral("5,25"));
    EXPECT_DOUBLE_EQ(store().doubleForKey(QStringLiteral("drillSleeveNarrowInnerDiameterKey")), 5.25);
    EXPECT_EQ(text("NDDrillSleeveTextField"), QStringLiteral("5,25"));
    panelfx::type(c<QLineEdit>("NDDrillSleeveTextField"), QStringLiteral("5.5"));
    EXPECT_DOUBLE_EQ(store().doubleForKey(QStringLiteral("drillSleeveNarrowInnerDiameterKey")), 5.5);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    mxtest::expectAlert().message(QStringLiteral("Invalid Value"));
    panelfx::type(c<QLineEdit>("NDDrillSleeveTextField"), QStringLiteral("5,25"));
    EXPECT_DOUBLE_EQ(store().doubleForKey(QStringLiteral("drillSleeveNarrowInnerDiameterKey")), 5.5);
}

TEST_F(PreferencesWindow, StepperAndSliderChangesAreStoredAsTyped) {
    const std::tuple<const char*, const char*, const char*, double> steppers[] = {
        {"implantDiameterStepper", "implantDiameterTextField", "favoriteImplantDiameterKey", 4.1},
        {"NDDrillSleeveStepper", "NDDrillSleeveTextField", "drillSleeveNarrowInnerDiameterKey", 5.1},
        {"WDDrillSleeveStepper", "WDDrillSleeveTextField", "drillSleeveWideInnerDiameterKey", 5.5},
        {"SDrillStepper", "SDrillTextField", "drillSleeveSmallDrillLengthKey", 19.5},
        {"MDrillStepper", "MDrillTextField", "drillSleeveMediumDrillLengthKey", 22.5},
        {"LDrillStepper", "LDrillTextField", "drillSleeveLongDrillLengthKey", 25.5},
    };
    for (const auto& [stepper, field, key, expected] : steppers) {
        SCOPED_TRACE(stepper);
        c<QDoubleSpinBox>(stepper)->stepBy(1);
        EXPECT_NEAR(store().doubleForKey(QString::fromLatin1(key)), expected, 1e-9);
        EXPECT_EQ(text(field), QString::number(expected, 'f', 1));
    }
    auto* slider = c<QSlider>("fitSlider");
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(slider->value(), 60);
    EXPECT_NEAR(MXUserDefaults::drillSleeveInnerFitFactor(), 1.06, 1e-9);
    EXPECT_EQ(text("fitTextField"), QStringLiteral("6.0"));
}

TEST_F(PreferencesWindow, ResetsStoreTheRegisteredSizes) {
    const std::tuple<const char*, const char*, double> resets[] = {
        {"resetNDDrillSleeveButton", "drillSleeveNarrowInnerDiameterKey", 5.0}, {"resetWDDrillSleeveButton", "drillSleeveWideInnerDiameterKey", 5.4},
        {"resetSDrillButton", "drillSleeveSmallDrillLengthKey", 19.0},          {"resetMDrillButton", "drillSleeveMediumDrillLengthKey", 22.0},
        {"resetLDrillButton", "drillSleeveLongDrillLengthKey", 25.0},
    };
    for (const auto& [button, key, value] : resets) {
        SCOPED_TRACE(button);
        MXUserDefaults::setDouble(7.7, QString::fromLatin1(key));
        window().configure();
        c<QAbstractButton>(button)->click();
        EXPECT_DOUBLE_EQ(store().doubleForKey(QString::fromLatin1(key)), value);
    }
    EXPECT_EQ(text("NDDrillSleeveTextField"), QStringLiteral("5.0"));
    EXPECT_EQ(text("LDrillTextField"), QStringLiteral("25.0"));
}

TEST_F(PreferencesWindow, CheckBoxesAndTheSystemStoreTheirKeys) {
    const std::pair<const char*, const char*> boxes[] = {{"autoSRViewCheckBox", "openSRViewAtPluginStartKey"},
                                                         {"askClippingCheckBox", "askForClippingKey"},
                                                         {"askClosingSRViewCheckBox", "askForClosingSRViewKey"},
                                                         {"fix3DPointOffsetCheckBox", "MXFix3DpointOffset"}};
    for (const auto& [box, key] : boxes) {
        SCOPED_TRACE(box);
        const bool before = c<QCheckBox>(box)->isChecked();
        c<QCheckBox>(box)->click();
        EXPECT_EQ(store().boolForKey(QString::fromLatin1(key)), !before);
        c<QCheckBox>(box)->click();
        EXPECT_EQ(store().boolForKey(QString::fromLatin1(key)), before);
    }
    // Automatic diameter: new implants take the width from the bone (0); off again, the diameter.
    c<QCheckBox>("autoDiameterCheckBox")->click();
    EXPECT_TRUE(MXUserDefaults::implantAutoDiameter());
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.defaultImplantWidth, 0.0f);
    EXPECT_FALSE(c<QLineEdit>("implantDiameterTextField")->isEnabled());
    EXPECT_FALSE(c<QDoubleSpinBox>("implantDiameterStepper")->isEnabled());
    c<QCheckBox>("autoDiameterCheckBox")->click();
    EXPECT_FALSE(MXUserDefaults::implantAutoDiameter());
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.defaultImplantWidth, 0.4f);
    EXPECT_TRUE(c<QDoubleSpinBox>("implantDiameterStepper")->isEnabled());
    EXPECT_EQ(implantChanges, 2);

    // Another system: stored, the mark moves to it, and new implants of the run take it.
    auto* systems = c<QComboBox>("implantSystemPopUp");
    ASSERT_TRUE(panelfx::chooseIndex(systems, 5));
    EXPECT_EQ(MXUserDefaults::implantId(), 5);
    EXPECT_EQ(filter->implantRecords().currentImplant.defaultImplantId, 5);
    EXPECT_TRUE(systems->itemText(5).endsWith(QStringLiteral(" (Default)")));
    EXPECT_FALSE(systems->itemText(0).endsWith(QStringLiteral(" (Default)")));
    EXPECT_EQ(systems->currentIndex(), 5);
}

TEST_F(PreferencesWindow, FitIsAppliedToEverySleeveWhileA3DViewWithAGuideIsKnown) {
    window();  // knows the 3D views opened from now on
    storeCurve(pluginfx::archNodes(5));
    start();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    SRView* view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window().srView(), view);
    // No guide yet.
    EXPECT_FALSE(c<QAbstractButton>("fitApplyButton")->isEnabled());
    giveTheViewAGuide(view);
    ASSERT_TRUE(c<QAbstractButton>("fitApplyButton")->isEnabled());

    // Three sections with sleeves (one without implant).
    for (float position : {0.2f, 0.4f, 0.6f}) {
        auto record = std::make_shared<mx::TransverseViewData>(nullptr, position);
        ASSERT_TRUE(record->drillSleeve());
        filter->implantRecords().transverseViewDataDic.insert(mx::MaxillonPluginFilter::ftspKeyWithFtsp(position), record);
    }
    panelfx::type(c<QLineEdit>("fitTextField"), QStringLiteral("7.5"));
    platform::Announcements::deliverPending();
    guidefx::PreviewRequests previews;
    c<QAbstractButton>("fitApplyButton")->click();
    for (const mx::TransverseViewDataPtr& record : filter->implantRecords().transverseViewDataDic) EXPECT_FLOAT_EQ(record->drillSleeve()->fitFactor(), 1.075f);
    EXPECT_EQ(previews.count(), 1);

    // The 3D window closes: the fit can no longer be applied, and applying does nothing.
    pluginfx::close3DWindow(filter);
    EXPECT_EQ(window().srView(), nullptr);
    EXPECT_FALSE(c<QAbstractButton>("fitApplyButton")->isEnabled());
    panelfx::type(c<QLineEdit>("fitTextField"), QStringLiteral("2"));
    window().applyFit();
    for (const mx::TransverseViewDataPtr& record : filter->implantRecords().transverseViewDataDic) EXPECT_FLOAT_EQ(record->drillSleeve()->fitFactor(), 1.075f);
    EXPECT_EQ(previews.count(), 1);
}

// The preferences opened after the 3D window, by the menu (its window made while the view is open,
// which it never heard open): it knows the open view, Apply is enabled while the view has a guide,
// the fit typed and Apply clicked go to every sleeve, and the window follows the view's closing.
TEST_F(PreferencesWindow, OpenedAfterThe3DWindowItAppliesTheFitToThatView) {
    storeCurve(pluginfx::archNodes(5));
    start();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    SRView* view = filter->getSRView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(filter->appWindows().preferencesWindowController(), nullptr);
    giveTheViewAGuide(view);
    for (float position : {0.2f, 0.6f}) {
        auto record = std::make_shared<mx::TransverseViewData>(nullptr, position);
        filter->implantRecords().transverseViewDataDic.insert(mx::MaxillonPluginFilter::ftspKeyWithFtsp(position), record);
    }
    pluginfx::chooseMenuItem(filter, "_openPreferencesWindow");
    MXPreferences* opened = filter->appWindows().preferencesWindowController();
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->window()->isVisible());
    EXPECT_EQ(opened->srView(), view);
    auto* apply = opened->control<QAbstractButton>(QStringLiteral("fitApplyButton"));
    auto* field = opened->control<QLineEdit>(QStringLiteral("fitTextField"));
    ASSERT_NE(apply, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(apply->isEnabled());
    panelfx::type(field, QStringLiteral("5"));
    QTest::mouseClick(apply, Qt::LeftButton);
    for (const mx::TransverseViewDataPtr& record : filter->implantRecords().transverseViewDataDic)
        EXPECT_FLOAT_EQ(record->drillSleeve()->fitFactor(), 1.05f);
    pluginfx::close3DWindow(filter);
    EXPECT_EQ(opened->srView(), nullptr);
    EXPECT_FALSE(apply->isEnabled());
    opened->close();
}

// The window follows the guide by the guide's announcements (of any 3D view), delivered from the
// main queue: a guide given to the view enables Apply once its announcement is delivered, not
// before; the guide gone and its change announced, Apply goes off again. A refresh takes no undo step and announces nothing.
TEST_F(PreferencesWindow, ShowsTheGuidesChangeOnceAnnounced) {
    SRView* view = startWithA3DView();
    ASSERT_NE(view, nullptr);
    platform::Announcements::deliverPending();
    QAbstractButton* apply = c<QAbstractButton>("fitApplyButton");
    ASSERT_FALSE(apply->isEnabled());
    attachAGuide(view);
    EXPECT_TRUE(platform::Announcements::isPending(QString::fromLatin1(mx::MXDrillGuideRecordDidChangeNotification), view));
    EXPECT_FALSE(apply->isEnabled());
    platform::Announcements::deliverPending();
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(refreshfx::refreshOnlyShows(filter->undoManager(), [this] { window().configure(); }));
    EXPECT_TRUE(apply->isEnabled());

    mx::SRViewMXDrillGuide(view).releaseDrillGuide();
    mx::MXGuideServices::shared()->announceGuideChange(view);
    EXPECT_TRUE(apply->isEnabled());
    platform::Announcements::deliverPending();
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(refreshfx::refreshOnlyShows(filter->undoManager(), [this] { window().configure(); }));
}

// The fit typed and applied at once with the Apply button (the field still being edited) is taken
// as a typed fit is: within the field's range it reaches every sleeve, the limits included; past
// them, or as text that is no number, it is refused with the field's alert, no sleeve changes and
// the field shows the stored fit again.
TEST_F(PreferencesWindow, AFitAppliedOutsideTheFieldsRangeIsRefusedAsATypedOne) {
    SRView* view = startWithA3DView();
    ASSERT_NE(view, nullptr);
    giveTheViewAGuide(view);
    ASSERT_TRUE(c<QAbstractButton>("fitApplyButton")->isEnabled());
    for (float position : {0.2f, 0.6f}) {
        auto record = std::make_shared<mx::TransverseViewData>(nullptr, position);
        filter->implantRecords().transverseViewDataDic.insert(mx::MaxillonPluginFilter::ftspKeyWithFtsp(position), record);
    }
    const auto fits = [this] {
        std::vector<float> all;
        for (const mx::TransverseViewDataPtr& record : filter->implantRecords().transverseViewDataDic) all.push_back(record->drillSleeve()->fitFactor());
        return all;
    };
    // Typed into the field and applied without leaving it.
    const auto typeAndApply = [this](const QString& text) {
        QLineEdit* field = c<QLineEdit>("fitTextField");
        field->setFocus();
        field->selectAll();
        field->insert(text);
        c<QAbstractButton>("fitApplyButton")->click();
    };
    for (const auto& [typed, fit] : {std::pair{"20", 1.2f}, std::pair{"-20", 0.8f}, std::pair{"7.5", 1.075f}}) {
        SCOPED_TRACE(typed);
        typeAndApply(QString::fromLatin1(typed));
        for (float f : fits()) EXPECT_FLOAT_EQ(f, fit);
    }
    const QString message = QStringLiteral("Sleeve fit (%) takes a number from -20 to 20.");
    for (const char* typed : {"20.01", "-20.01", "-99", "50", "nan", "abc"}) {
        SCOPED_TRACE(typed);
        mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(message).buttons({QStringLiteral("OK")});
        typeAndApply(QString::fromLatin1(typed));
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
        for (float f : fits()) EXPECT_FLOAT_EQ(f, 1.075f);
        EXPECT_EQ(text("fitTextField"), QStringLiteral("7.5"));  // the fit the sleeves have
    }
}

TEST_F(PreferencesWindow, TheMenuCommandShowsOneWindowAboveTheHostsAndItFollowsThePreferences) {
    filter->appWindows().openPreferencesWindow();
    MXPreferences* first = filter->appWindows().preferencesWindowController();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_TRUE(first->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    first->close();
    filter->appWindows().openPreferencesWindow();
    EXPECT_EQ(filter->appWindows().preferencesWindowController(), first);
    EXPECT_TRUE(first->window()->isVisible());
    // A change stored elsewhere shows at the next "ImplantChanged".
    MXUserDefaults::setDouble(3.3, QStringLiteral("favoriteImplantDiameterKey"));
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(mx::MXImplantDidChangeNotification));
    EXPECT_EQ(first->control<QLineEdit>(QStringLiteral("implantDiameterTextField"))->text(), QStringLiteral("3.3"));
    // The end of the planning run closes the window; the controller stays for the next command.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(mx::MXPluginOffNotification));
    EXPECT_FALSE(first->window()->isVisible());
    filter->appWindows().openPreferencesWindow();
    EXPECT_EQ(filter->appWindows().preferencesWindowController(), first);
    EXPECT_TRUE(first->window()->isVisible());
    first->close();
}

}  // namespace

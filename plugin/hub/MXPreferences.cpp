#include "plugin/hub/MXPreferences.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "host/widgets/Toolbar.h"
#include "platform/Announcements.h"
#include "platform/Bundle.h"
#include "platform/Formatting.h"
#include "platform/KeyedArchive.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXNumberField.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

// The fit slider counts tenths of a percent.
constexpr double kFitSliderScale = 10.0;

QString fieldText(double value, const QString& pattern = QStringLiteral("#0.0#")) {
    return platform::formatNumber(value, pattern, platform::NumberLocale::User);
}

// What a text field stores: its key, the caption its refusal names, the control whose range it
// takes (the stepper beside it, or the fit slider) and the values the preference may hold (what
// its readers keep, MXUserDefaultsLimits; the fit in percent): the field takes the control's range
// within them.
struct FieldRule {
    const char* field;
    const char* key;
    const char* caption;
    const char* control;
    MXNumberRange range;
};

using Limits = MXUserDefaultsLimits;
const FieldRule kFieldRules[] = {
    {"implantDiameterTextField", "favoriteImplantDiameterKey", "Implant diameter (mm)", "implantDiameterStepper", Limits::favoriteImplantDiameter},
    {"NDDrillSleeveTextField", "drillSleeveNarrowInnerDiameterKey", "Narrow sleeve inner diameter (mm)", "NDDrillSleeveStepper",
     Limits::drillSleeveInnerDiameter},
    {"WDDrillSleeveTextField", "drillSleeveWideInnerDiameterKey", "Wide sleeve inner diameter (mm)", "WDDrillSleeveStepper",
     Limits::drillSleeveInnerDiameter},
    {"SDrillTextField", "drillSleeveSmallDrillLengthKey", "Small drill length (mm)", "SDrillStepper", Limits::drillSleeveDrillLength},
    {"MDrillTextField", "drillSleeveMediumDrillLengthKey", "Medium drill length (mm)", "MDrillStepper", Limits::drillSleeveDrillLength},
    {"LDrillTextField", "drillSleeveLongDrillLengthKey", "Long drill length (mm)", "LDrillStepper", Limits::drillSleeveDrillLength},
    {"fitTextField", "MPRDrillSleeveInnerFitFactorKey", "Sleeve fit (%)", "fitSlider",
     {(Limits::drillSleeveInnerFitFactor.minimum - 1.0) * 100.0, (Limits::drillSleeveInnerFitFactor.maximum - 1.0) * 100.0}},
};

// The text field of each stepper (and of the fit slider).
const std::pair<const char*, const char*> kStepperFields[] = {
    {"implantDiameterStepper", "implantDiameterTextField"},
    {"NDDrillSleeveStepper", "NDDrillSleeveTextField"},
    {"WDDrillSleeveStepper", "WDDrillSleeveTextField"},
    {"SDrillStepper", "SDrillTextField"},
    {"MDrillStepper", "MDrillTextField"},
    {"LDrillStepper", "LDrillTextField"},
};

}  // namespace

QStringList MXPreferences::defaultToolbarPluginItemIdentifiers() {
    return {
        QStringLiteral("tbWLWW"),
        QStringLiteral("tbStraightenedCPRAngle"),
        QStringLiteral("tbCPRType"),
        QStringLiteral("tbHighRes"),
        QStringLiteral("tbPathAssistant"),
        QStringLiteral("testDelNode"),
        QStringLiteral("tbViewsPosition"),
        QStringLiteral("tbThickSlab"),
        Toolbar::flexibleSpaceItemIdentifier(),
        QStringLiteral("Reset.pdf"),
        QStringLiteral("Export.icns"),
        QStringLiteral("curvedPath.icns"),
        QStringLiteral("BestRendering.pdf"),
        QStringLiteral("AxisShowHide"),
        QStringLiteral("CPRAxisShowHide"),
        QStringLiteral("MousePositionShowHide"),
        QStringLiteral("syncZoomLevel"),
    };
}

QVariantMap MXPreferences::registeredDefaults() {
    QVariantMap defaults;
    defaults.insert(QString::fromLatin1(MXImplantIdKey), QVariant::fromValue<qlonglong>(0));
    defaults.insert(QString::fromLatin1(MXOsiriXToolBarKey),
                    platform::KeyedArchiver::archivedData(QVariant(defaultToolbarPluginItemIdentifiers())));
    // The host reads this key as a keyed archive of an integer, and the stop writes it in that form:
    // the default has the same form.
    defaults.insert(QString::fromLatin1(MXClippingRangeThicknessModeKey), platform::KeyedArchiver::archivedData(QVariant(qint32(1))));
    defaults.insert(QString::fromLatin1(MXNewFeatureImplantToolbarItemKey), QVariant(QStringLiteral("0")));
    defaults.insert(QString::fromLatin1(MXFirstPluginSessionKey), QVariant(true));
    defaults.insert(QString::fromLatin1(MXImplantInfoPanelAutoDisplayOn), QVariant(true));
    return defaults;
}

void MXPreferences::setMPRUsersDefaults() { platform::UserDefaults::standard().registerDefaults(registeredDefaults()); }

void MXPreferences::loadMPRUsersDefaults(implant::CurrentImplantRecord& current) {
    current.setDefaultImplantId(platform::UserDefaults::standard().integerForKey(QString::fromLatin1(MXImplantIdKey)), MXImplant::catalogue());
    const bool autoWidth = MXUserDefaults::implantAutoDiameter();
    const float width = autoWidth ? 0.0f : static_cast<float>(MXUserDefaults::favoriteImplantDiameter() / 10.0);
    current.defaultImplantWidth = width;
    current.autoWidth = autoWidth;
    current.ROIVolume = nullptr;
    current.implant = current.defaultImplant;
    current.drillWidth = width;
    current.number = QString::fromLatin1(MXImplantNumberNull);
}

}  // namespace mx

namespace mx {

// ---- The window ------------------------------------------------------------------------------------

MXPreferences::MXPreferences() {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXPreferences"), MXLocalization::currentLanguage());
    window_.reset(loaded ? loaded : new QWidget);
    window_->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // The 3D view already open (its opening was announced before this window existed).
    srView_ = SRViewMXAdd::selfForBlock();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this, [this](const platform::Notification&) { close(); });
    center.addObserver(QString::fromLatin1(MXSRViewDidOpenNotification), QVariant(), this,
                       [this](const platform::Notification& n) { SRViewDidOpenNotificationObserver(n); });
    center.addObserver(QString::fromLatin1(MXSRViewDidCloseNotification), QVariant(), this,
                       [this](const platform::Notification& n) { SRViewDidCloseNotificationObserver(n); });
    center.addObserver(QString::fromLatin1(MXImplantDidChangeNotification), QVariant(), this, [this](const platform::Notification&) { configure(); });
    // A guide's announcement (of any 3D view): whether the view has a guide to apply the fit to.
    platform::Announcements::observe(QString::fromLatin1(MXDrillGuideRecordDidChangeNotification), nullptr, this,
                                     [this](platform::Announcements::Kinds, const QVariant&) { configure(); });
    connectControls();
    awakeFromNib();
}

MXPreferences::~MXPreferences() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // Widgets cannot be deleted once the application object is gone (the filter that keeps this
    // window may outlive it): the window is left to the process's end then.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

void MXPreferences::awakeFromNib() {
    if (auto* tabs = control<QTabWidget>(QStringLiteral("advancedTabView")); tabs && tabs->count() > 2) tabs->removeTab(2);
    // The steppers are arrows only: their number is the text field beside them.
    for (const auto& [stepper, field] : kStepperFields) {
        (void)field;
        if (auto* box = control<QDoubleSpinBox>(QString::fromLatin1(stepper)))
            if (auto* edit = box->findChild<QLineEdit*>()) edit->setVisible(false);
    }
    configure();
}

void MXPreferences::connectControls() {
    QWidget* owner = window_.get();
    auto onCheck = [&](const char* name, void (MXPreferences::*action)()) {
        if (auto* box = control<QAbstractButton>(QString::fromLatin1(name)))
            QObject::connect(box, &QAbstractButton::clicked, owner, [this, action] { (this->*action)(); });
    };
    onCheck("autoSRViewCheckBox", &MXPreferences::autoSRViewDidCheck);
    onCheck("askClippingCheckBox", &MXPreferences::askClippingDidCheck);
    onCheck("askClosingSRViewCheckBox", &MXPreferences::askClosingSRViewDidCheck);
    onCheck("fix3DPointOffsetCheckBox", &MXPreferences::pointOffsetCheckBoxDidChange);
    onCheck("autoDiameterCheckBox", &MXPreferences::autoDiameterDidCheck);
    onCheck("resetNDDrillSleeveButton", &MXPreferences::resetNDDrillSleeve);
    onCheck("resetWDDrillSleeveButton", &MXPreferences::resetWDDrillSleeve);
    onCheck("resetSDrillButton", &MXPreferences::resetSDrill);
    onCheck("resetMDrillButton", &MXPreferences::resetMDrill);
    onCheck("resetLDrillButton", &MXPreferences::resetLDrill);
    onCheck("fitApplyButton", &MXPreferences::applyFit);
    if (auto* popUp = control<QComboBox>(QStringLiteral("implantSystemPopUp")))
        QObject::connect(popUp, QOverload<int>::of(&QComboBox::activated), owner, [this] { implantSystemDidChange(); });
    for (const auto& [stepperName, fieldName] : kStepperFields) {
        auto* stepper = control<QDoubleSpinBox>(QString::fromLatin1(stepperName));
        auto* field = control<QLineEdit>(QString::fromLatin1(fieldName));
        if (!stepper || !field) continue;
        QObject::connect(stepper, QOverload<double>::of(&QDoubleSpinBox::valueChanged), owner, [this, field, stepper] {
            if (!configuring_) updateTextField(field, stepper);
        });
    }
    if (auto* slider = control<QAbstractSlider>(QStringLiteral("fitSlider")))
        if (auto* field = control<QLineEdit>(QStringLiteral("fitTextField")))
            QObject::connect(slider, &QAbstractSlider::valueChanged, owner, [this, field, slider] {
                if (!configuring_) updateTextField(field, slider);
            });
    for (const FieldRule& rule : kFieldRules)
        if (auto* field = control<QLineEdit>(QString::fromLatin1(rule.field)))
            QObject::connect(field, &QLineEdit::editingFinished, owner, [this, field] {
                if (!configuring_) controlTextDidEndEditing(field);
            });
}

void MXPreferences::showWindow() {
    configure();
    // The window takes the size its content asks for (the system names may be long).
    ContentSize::showWindow(window_.get());
    window_->activateWindow();
}

void MXPreferences::close() { window_->close(); }

SRView* MXPreferences::srView() const { return srView_.data(); }

void MXPreferences::SRViewDidOpenNotificationObserver(const platform::Notification& notification) {
    srView_ = notification.objectAs<SRView>();
    configure();
}

void MXPreferences::SRViewDidCloseNotificationObserver(const platform::Notification&) {
    srView_.clear();
    configure();
}

const MXCatalogueDyn& MXPreferences::catalogue() const {
    if (MXPluginHub* hub = MXPluginHub::plugin(); hub && hub->catalogue()) return *hub->catalogue();
    if (!ownCatalogue_) ownCatalogue_ = std::make_unique<MXCatalogueDyn>();
    return *ownCatalogue_;
}

// ---- Refresh ---------------------------------------------------------------------------------------------

void MXPreferences::configure() {
    // Setting the controls must not read back as the user's edits.
    configuring_ = true;
    auto check = [&](const char* name, bool on) {
        if (auto* box = control<QAbstractButton>(QString::fromLatin1(name))) {
            const QSignalBlocker block(box);
            box->setChecked(on);
        }
    };
    auto number = [&](const char* fieldName, const char* stepperName, double value) {
        auto* field = control<QLineEdit>(QString::fromLatin1(fieldName));
        if (field) field->setText(fieldText(value));
        if (auto* stepper = control<QDoubleSpinBox>(QString::fromLatin1(stepperName))) {
            const QSignalBlocker block(stepper);
            stepper->setValue(value);
            if (field) stepper->setEnabled(field->isEnabled());
        }
    };
    // 1. The check boxes (the 3D point offset too: the stored value is what the box shows).
    check("autoSRViewCheckBox", MXUserDefaults::openSRViewAtPluginStart());
    check("askClippingCheckBox", MXUserDefaults::askForClipping());
    check("askClosingSRViewCheckBox", MXUserDefaults::askForClosingSRView());
    check("fix3DPointOffsetCheckBox", MXUserDefaults::fix3DPointOffset());
    const bool automatic = MXUserDefaults::implantAutoDiameter();
    check("autoDiameterCheckBox", automatic);
    // 2. The implant diameter, editable only without automatic diameter.
    if (auto* field = control<QLineEdit>(QStringLiteral("implantDiameterTextField"))) field->setEnabled(!automatic);
    number("implantDiameterTextField", "implantDiameterStepper", MXUserDefaults::favoriteImplantDiameter());
    // 3. The implant systems, the default one marked and chosen.
    if (auto* popUp = control<QComboBox>(QStringLiteral("implantSystemPopUp"))) {
        const QSignalBlocker block(popUp);
        const qint64 implantId = MXUserDefaults::implantId();
        const QString mark = QStringLiteral("(%1)").arg(MXLocalization::localizedStringForKey(QStringLiteral("DEFAULT"), QStringLiteral("Default")));
        popUp->clear();
        const MXCatalogueDyn& systems = catalogue();
        for (int id = 0; id < systems.numberOfImplants(); ++id)
            popUp->addItem(QStringLiteral("%1 %2").arg(systems.stringForImplantId(id), id == implantId ? mark : QString()).trimmed(),
                           QVariant::fromValue<qlonglong>(id));
        popUp->setCurrentIndex(popUp->findData(QVariant::fromValue<qlonglong>(implantId)));
    }
    // 4. The sleeves' inner diameters.
    const double narrow = MXUserDefaults::drillSleeveNarrowInnerDiameter();
    const double wide = MXUserDefaults::drillSleeveWideInnerDiameter();
    number("NDDrillSleeveTextField", "NDDrillSleeveStepper", narrow);
    number("WDDrillSleeveTextField", "WDDrillSleeveStepper", wide);
    // 5. The fit: percent over the nominal diameter in the slider's steps; the field shows the
    // stored fit also where it lies beyond the slider's range. The resulting diameters come from
    // the stored values.
    const double fit = MXUserDefaults::drillSleeveInnerFitFactor();
    const long steps = std::lround((fit - 1.0) * 100.0 * kFitSliderScale);
    if (auto* slider = control<QAbstractSlider>(QStringLiteral("fitSlider"))) {
        const QSignalBlocker block(slider);
        slider->setValue(int(std::clamp<long>(steps, slider->minimum(), slider->maximum())));
    }
    if (auto* field = control<QLineEdit>(QStringLiteral("fitTextField"))) field->setText(fieldText(double(steps) / kFitSliderScale, QStringLiteral("#0.0")));
    if (auto* field = control<QLineEdit>(QStringLiteral("fitNDCalcTextField"))) field->setText(fieldText(narrow * fit, QStringLiteral("#0.00")));
    if (auto* field = control<QLineEdit>(QStringLiteral("fitWDCalcTextField"))) field->setText(fieldText(wide * fit, QStringLiteral("#0.00")));
    // 6. The fit can be applied while a known 3D view has a guide.
    if (auto* apply = control<QAbstractButton>(QStringLiteral("fitApplyButton")))
        apply->setEnabled(srView_ && MXGuideServices::shared() && MXGuideServices::shared()->hasGuide(srView_.data()));
    // 7. The drill lengths.
    number("SDrillTextField", "SDrillStepper", MXUserDefaults::drillSleeveSmallDrillLength());
    number("MDrillTextField", "MDrillStepper", MXUserDefaults::drillSleeveMediumDrillLength());
    number("LDrillTextField", "LDrillStepper", MXUserDefaults::drillSleeveLongDrillLength());
    configuring_ = false;
}

// ---- Actions ------------------------------------------------------------------------------------------------

namespace {
bool isChecked(const MXPreferences& preferences, const char* name) {
    auto* box = preferences.control<QAbstractButton>(QString::fromLatin1(name));
    return box && box->isChecked();
}

// A field takes the values its stepper (or the fit slider) can reach, within what the preference
// may hold.
MXNumberRange rangeOf(const MXPreferences& preferences, const FieldRule& rule) {
    const QString name = QString::fromLatin1(rule.control);
    MXNumberRange range = rule.range;
    if (const auto* stepper = preferences.control<QDoubleSpinBox>(name))
        range = {stepper->minimum(), stepper->maximum()};
    else if (const auto* slider = preferences.control<QAbstractSlider>(name))
        range = {slider->minimum() / kFitSliderScale, slider->maximum() / kFitSliderScale};
    return {std::max(range.minimum, rule.range.minimum), std::min(range.maximum, rule.range.maximum)};
}
}  // namespace

void MXPreferences::autoSRViewDidCheck() {
    MXUserDefaults::setBOOL(isChecked(*this, "autoSRViewCheckBox"), QStringLiteral("openSRViewAtPluginStartKey"));
}

void MXPreferences::askClippingDidCheck() { MXUserDefaults::setBOOL(isChecked(*this, "askClippingCheckBox"), QStringLiteral("askForClippingKey")); }

void MXPreferences::askClosingSRViewDidCheck() {
    MXUserDefaults::setBOOL(isChecked(*this, "askClosingSRViewCheckBox"), QStringLiteral("askForClosingSRViewKey"));
}

void MXPreferences::pointOffsetCheckBoxDidChange() {
    MXUserDefaults::setBOOL(isChecked(*this, "fix3DPointOffsetCheckBox"), QStringLiteral("MXFix3DpointOffset"));
}

void MXPreferences::autoDiameterDidCheck() {
    const bool automatic = isChecked(*this, "autoDiameterCheckBox");
    float width = 0.0f;
    if (!automatic) {
        // The field shows the stored diameter: that is the one to use.
        const auto* field = control<QLineEdit>(QStringLiteral("implantDiameterTextField"));
        const std::optional<double> typed = field ? MXNumberField::read(field->text()) : std::nullopt;
        width = float((typed && *typed > 0.0 ? *typed : MXUserDefaults::favoriteImplantDiameter()) / 10.0);
    }
    // Stored and announced by the implant records' editor: new implants of the running plan take the
    // default at once.
    implant::runEditor(MXPluginHub::plugin()).setDefaultWidth(width);
    configure();
}

void MXPreferences::implantSystemDidChange() {
    auto* popUp = control<QComboBox>(QStringLiteral("implantSystemPopUp"));
    if (!popUp || popUp->currentIndex() < 0) return;
    // Stored and announced by the implant records' editor; new implants of the running plan take
    // the new default at once, as the window now marks it.
    implant::runEditor(MXPluginHub::plugin()).setDefaultSystem(popUp->currentData().toLongLong());
    configure();
}

void MXPreferences::updateTextField(QLineEdit* field, QObject* sender) {
    if (!field) return;
    double value = 0.0;
    if (auto* stepper = qobject_cast<QDoubleSpinBox*>(sender))
        value = stepper->value();
    else if (auto* slider = qobject_cast<QAbstractSlider*>(sender))
        value = double(slider->value()) / kFitSliderScale;
    field->setText(fieldText(value));
    controlTextDidEndEditing(field);
}

void MXPreferences::resetNDDrillSleeve() {
    MXUserDefaults::resetDrillSleeveNarrowInnerDiameter();
    configure();
}
void MXPreferences::resetWDDrillSleeve() {
    MXUserDefaults::resetDrillSleeveWideInnerDiameter();
    configure();
}
void MXPreferences::resetSDrill() {
    MXUserDefaults::resetDrillSleeveSmallDrillLength();
    configure();
}
void MXPreferences::resetMDrill() {
    MXUserDefaults::resetDrillSleeveMediumDrillLength();
    configure();
}
void MXPreferences::resetLDrill() {
    MXUserDefaults::resetDrillSleeveLongDrillLength();
    configure();
}

void MXPreferences::controlTextDidEndEditing(QObject* object) {
    auto* field = qobject_cast<QLineEdit*>(object);
    if (!field) return;
    const FieldRule* rule = nullptr;
    for (const FieldRule& candidate : kFieldRules)
        if (field->objectName() == QLatin1String(candidate.field)) rule = &candidate;
    if (rule) {
        // The stored value is the last good one: a refused text leaves it, and the refresh below
        // shows it again.
        const bool fit = field->objectName() == QLatin1String("fitTextField");
        const double stored = platform::UserDefaults::standard().doubleForKey(QString::fromLatin1(rule->key));
        const MXNumberField::Taken typed =
            MXNumberField::take(field->text(), QString::fromLatin1(rule->caption), rangeOf(*this, *rule), fit ? (stored - 1.0) * 100.0 : stored);
        if (typed.accepted) {
            MXUserDefaults::setDouble(fit ? 1.0 + typed.value / 100.0 : typed.value, QString::fromLatin1(rule->key));
            if (field->objectName() == QLatin1String("implantDiameterTextField"))
                implant::runEditor(MXPluginHub::plugin()).setDefaultWidth(float(typed.value / 10.0));
        }
    }
    configure();
}

void MXPreferences::applyFit() {
    if (!srView_) return;
    auto* field = control<QLineEdit>(QStringLiteral("fitTextField"));
    if (!field) return;
    // The fit shown is taken as it would be typed: a number within the field's range, else refused
    // with the field's alert, nothing applied and the stored fit shown again.
    const FieldRule* rule = nullptr;
    for (const FieldRule& candidate : kFieldRules)
        if (field->objectName() == QLatin1String(candidate.field)) rule = &candidate;
    if (!rule) return;
    const double stored = (MXUserDefaults::drillSleeveInnerFitFactor() - 1.0) * 100.0;
    const MXNumberField::Taken percent = MXNumberField::take(field->text(), QString::fromLatin1(rule->caption), rangeOf(*this, *rule), stored);
    if (!percent.accepted) {
        configure();
        return;
    }
    if (MXGuideServices* guide = MXGuideServices::shared()) guide->setFitFactorOfEverySleeve(srView_.data(), float(1.0 + percent.value / 100.0));
}

}  // namespace mx

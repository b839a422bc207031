#include "plugin/implant/MXImplantInfoWindowController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/widgets/ContentSize.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Events.h"
#include "platform/Formatting.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXNumberField.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/core/MXUndoShortcut.h"
#include "plugin/implant/ImplantUndo.h"
#include "plugin/implant/MXDimPopoverViewController.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/logic/CurrentImplant.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/MXCatalogue.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXView3DServices.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/implant/ImplantEntries.h"

namespace mx {

namespace {

// The preference key the panel writes (the defaults' are implant::RecordEditor's).
constexpr char kAutoDisplayKey[] = "MPRImplantInfoPanelAutoDisplayOn";

// The angle sliders count tenths of a degree; the jog slider thousandths of the arch curve.
constexpr double kAngleScale = 10.0;
constexpr double kJogScale = 1000.0;
// Revealing the system view widens the window by this much and makes it this much taller.
constexpr int kSystemViewWidth = 137;
constexpr int kSystemViewHeight = 40;
constexpr int kRevealSteps = 5;
constexpr double kRevealSeconds = 0.25;

const QStringList kMaxillaryNumbers = {"--", "18", "17", "16", "15", "14", "13", "12", "11", "21", "22", "23", "24", "25", "26", "27", "28"};
const QStringList kMandibularNumbers = {"--", "48", "47", "46", "45", "44", "43", "42", "41", "31", "32", "33", "34", "35", "36", "37", "38"};

// The multi-unit and TCMU sizes offered (mm); they hold the record defaults (2.5, 4.8, 4.0, 11.0).
const double kMuHeights[] = {1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0};
const double kMuDiameters[] = {3.5, 4.0, 4.5, 4.8, 5.0, 5.5, 6.0};
const double kTcmuHeights[] = {7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0};

QString titleOf(double value) { return QString::asprintf("%.01f", value); }

QString localizedKey(const char* key, const char* englishDefault) {
    return MXLocalization::localizedStringForKey(QString::fromLatin1(key), QString::fromUtf8(englishDefault));
}

// The " (Default)" mark of a system, empty for the others.
QString defaultMark(qint64 implantId) {
    return implantId == implant::CurrentImplant::defaultImplantId() ? QStringLiteral("(%1)").arg(localizedKey("DEFAULT", "Default")) : QString();
}

QString systemTitle(qint64 implantId, const QString& name) {
    const QString mark = defaultMark(implantId);
    return mark.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, mark);
}

// The angles the fields take: the limits the panel shows beside the sliders (degrees).
constexpr MXNumberRange kBLAngleRange{-90.0, 90.0};
constexpr MXNumberRange kMDAngleRange{-60.0, 60.0};

void setChecked(QAbstractButton* button, bool on) {
    if (!button) return;
    const QSignalBlocker block(button);
    button->setChecked(on);
}

void setEnabled(QWidget* widget, bool on) {
    if (widget) widget->setEnabled(on);
}

}  // namespace

// ---- Creation --------------------------------------------------------------------------------------------

MXImplantInfoWindowController::MXImplantInfoWindowController(MXPluginHub* plugin) : plugin_(plugin) {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXImplantInfoWindowController"), MXLocalization::currentLanguage());
    loaded_ = loaded != nullptr;
    window_.reset(loaded ? loaded : new QWidget);
    // A floating panel above the host's windows.
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    if (!loaded_) window_->setWindowTitle(MXLocalization::localizedString(QStringLiteral("Implant Info")));
    systemDidChange_ = false;
    selectedFtspKey_.clear();
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { close(); });
    window_->installEventFilter(this);
    selection_ = implant::Selection::shared().observe(
        [this](implant::Selection::Change change, const QString& key) { selectionDidChange(change, key); });
    if (loaded_) {
        connectControls();
        awakeFromNib();
    }
}

std::unique_ptr<MXImplantInfoWindowController> MXImplantInfoWindowController::initWIthPlugin(MXPluginHub* plugin) {
    return std::make_unique<MXImplantInfoWindowController>(plugin);
}

MXImplantInfoWindowController::~MXImplantInfoWindowController() {
    selection_.stop();
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    if (dimPopoverVC_) delete dimPopoverVC_.data();
    window_->removeEventFilter(this);
    // Widgets cannot be deleted once the application object is gone (the filter that keeps this
    // window may outlive it): the window is left to the process's end then.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();

    sortedKeys_.clear();
    platform::log("ImplantInfoWindow dealloc");
}

void MXImplantInfoWindowController::awakeFromNib() {
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXTransverseViewImplantDisplayNotification), QVariant(), this,
                                                              [this](const platform::Notification&) { configure(); });
    // The automatic display preference is kept, not offered.
    if (auto* autoDisplay = control<QCheckBox>(QStringLiteral("autoDisplayCheckButton"))) {
        autoDisplay->setEnabled(false);
        auto* transparent = new QGraphicsOpacityEffect(autoDisplay);
        transparent->setOpacity(0.0);
        autoDisplay->setGraphicsEffect(transparent);
    }
    auto tip = [this](const char* name, const char* key, const char* english) {
        if (auto* widget = control<QWidget>(QString::fromLatin1(name))) widget->setToolTip(localizedKey(key, english));
    };
    tip("autoWidthCheckBox", "IMPLANT_INFO_TOOLTIP_AUTO_WIDTH", "Indicates whether the implant diameter should be automatically calculated.");
    tip("flipButton", "IMPLANT_INFO_TOOLTIP_FLIP", "Implant flip");
    tip("systemDefaultCheckBox", "IMPLANT_INFO_TOOLTIP_DEFAULT_SYSTEM", "Indicates whether this system should be used for every new implant.");
    tip("widthDefaultCheckBox", "IMPLANT_INFO_TOOLTIP_DEFAULT_WIDTH", "Indicates whether this diameter should be used for every new implant.");
    // The sizes the abutment pop-ups offer.
    auto fill = [this](const char* name, auto&& values) {
        if (auto* popUp = control<QComboBox>(QString::fromLatin1(name))) {
            const QSignalBlocker block(popUp);
            popUp->clear();
            for (double value : values) popUp->addItem(titleOf(value));
        }
    };
    fill("muHeightPopUpButton", kMuHeights);
    fill("muDiameterPopUpButton", kMuDiameters);
    fill("tcmuHeightPopUpButton", kTcmuHeights);
    if (auto* implants = control<QComboBox>(QStringLiteral("implantCombo"))) implants->setFocus();
    // The content comes with the first refresh: showing the panel (toggleVisibility) or selecting
    // an implant in it.
}

void MXImplantInfoWindowController::connectControls() {
    QWidget* owner = window_.get();
    auto onClick = [&](const char* name, void (MXImplantInfoWindowController::*action)()) {
        if (auto* button = control<QAbstractButton>(QString::fromLatin1(name)))
            connect(button, &QAbstractButton::clicked, owner, [this, action] { (this->*action)(); });
    };
    auto onChoice = [&](const char* name, void (MXImplantInfoWindowController::*action)()) {
        if (auto* popUp = control<QComboBox>(QString::fromLatin1(name)))
            connect(popUp, QOverload<int>::of(&QComboBox::activated), owner, [this, action] { (this->*action)(); });
    };
    auto onSlide = [&](const char* name, void (MXImplantInfoWindowController::*action)()) {
        if (auto* slider = control<QSlider>(QString::fromLatin1(name))) {
            connect(slider, &QSlider::valueChanged, owner, [this, action] {
                if (!configuring_) (this->*action)();
            });
            slider->installEventFilter(this);
        }
    };
    onChoice("implantCombo", &MXImplantInfoWindowController::implantComboAction);
    onChoice("numberCombo", &MXImplantInfoWindowController::numberComboAction);
    onChoice("companyCombo", &MXImplantInfoWindowController::companyComboAction);
    onChoice("systemCombo", &MXImplantInfoWindowController::systemComboAction);
    onChoice("widthCombo", &MXImplantInfoWindowController::widthComboAction);
    onChoice("lengthCombo", &MXImplantInfoWindowController::lengthComboAction);
    onChoice("muHeightPopUpButton", &MXImplantInfoWindowController::muHeightDidChange);
    onChoice("muDiameterPopUpButton", &MXImplantInfoWindowController::muDiameterDidChange);
    onChoice("tcmuHeightPopUpButton", &MXImplantInfoWindowController::tcmuHeightDidChange);
    onChoice("tcmuDiameterPopUpButton", &MXImplantInfoWindowController::tcmuDiameterDidChange);
    onClick("disclosureButton", &MXImplantInfoWindowController::disclosureButtonAction);
    onClick("systemInlineButton", &MXImplantInfoWindowController::systemInlineButtonAction);
    onClick("systemDefaultCheckBox", &MXImplantInfoWindowController::systemDefaultButtonAction);
    onClick("autoWidthCheckBox", &MXImplantInfoWindowController::autoWidthCheckBoxAction);
    onClick("widthDefaultCheckBox", &MXImplantInfoWindowController::widthDefaultCheckBoxAction);
    onClick("flipButton", &MXImplantInfoWindowController::flip);
    onClick("parallelizeButton", &MXImplantInfoWindowController::parallelize);
    onClick("ROIInfoButton", &MXImplantInfoWindowController::roiInfo);
    onClick("deleteButton", &MXImplantInfoWindowController::deleteImplant);
    onClick("discardCheckBox", &MXImplantInfoWindowController::discardCheckBoxAction);
    onClick("muCheckbox", &MXImplantInfoWindowController::muCheckAction);
    for (const char* radio : {"muRadio1", "muRadio2", "muRadio3", "muRadio4"}) onClick(radio, &MXImplantInfoWindowController::muRadioAction);
    onClick("muSDiameterButton", &MXImplantInfoWindowController::muSetDiameterToS);
    onClick("muRDiameterButton", &MXImplantInfoWindowController::muSetDiameterToR);
    onClick("muAddToAllButton", &MXImplantInfoWindowController::muAddToAll);
    onClick("muRemoveFromAllButton", &MXImplantInfoWindowController::muRemoveFromAll);
    onClick("tcmuApplyHeigthToAllButton", &MXImplantInfoWindowController::tcmuApplyHeigthToAll);
    onClick("tcmuApplyDiameterToAllButton", &MXImplantInfoWindowController::tcmuApplyDiameterToAll);
    onClick("autoDisplayCheckButton", &MXImplantInfoWindowController::autoDisplayAction);
    onSlide("blSlider", &MXImplantInfoWindowController::blSliderAction);
    onSlide("mdSlider", &MXImplantInfoWindowController::mdSliderAction);
    onSlide("mdPositionSlider", &MXImplantInfoWindowController::mdPositionSliderAction);
    onSlide("muSlider", &MXImplantInfoWindowController::muSliderAction);
    for (const char* name : {"blAngleTextField", "mdAngleTextField"})
        if (auto* field = control<QLineEdit>(QString::fromLatin1(name)))
            connect(field, &QLineEdit::editingFinished, owner, [this, field] {
                if (!configuring_) controlTextDidEndEditing(field);
            });
}

QWidget* MXImplantInfoWindowController::window() const { return window_.get(); }

void MXImplantInfoWindowController::close() { window_->close(); }

void MXImplantInfoWindowController::toggleVisibility() {
    configure();
    if (window_->isVisible()) {
        window_->close();
    } else {
        ContentSize::showWindow(window_.get());
    }
}

// ---- Events ---------------------------------------------------------------------------------------------------

bool MXImplantInfoWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get()) {
        if (event->type() == QEvent::Close) {
            // The window will close: the toolbar item shows that the panel is off.
            previousManualWidth_ = 0.0f;
            if (plugin_) MXRunServices::of(*plugin_).toolBarUpdateShouldDisable(true);
        } else if (event->type() == QEvent::KeyPress) {
            const platform::Event key = platform::Event::fromQKeyEvent(*static_cast<QKeyEvent*>(event), window_.get());
            // Command-Z and Shift-Command-Z, the keys of every window of the plug-in.
            switch (plugin_ ? undoShortcutForEvent(key) : 0) {
            case 1: MXRunServices::of(*plugin_).undo(); return true;
            case 2: MXRunServices::of(*plugin_).redo(); return true;
            default: break;
            }
        }
        return false;
    }
    // The sliders: a left press starts a user action (one undo snapshot at its first move); the
    // jog slider goes back to 0 when it is let go near one of its ends.
    if (auto* slider = qobject_cast<QSlider*>(watched)) {
        auto* mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ? static_cast<QMouseEvent*>(event)
                                                                                                                : nullptr;
        if (mouse && mouse->button() == Qt::LeftButton) {
            if (event->type() == QEvent::MouseButtonPress) {
                pressedSlider_ = slider;
            } else {
                pressedSlider_.clear();
                if (slider->objectName() == QLatin1String("mdPositionSlider")) {
                    // The release lands after the slider's own handling of it.
                    QPointer<QSlider> jog(slider);
                    platform::Dispatch::mainAsync([this, jog] {
                        if (jog && std::abs(jog->value()) > 0.9 * jog->maximum()) resetMDPositionSlider();
                    });
                }
            }
        }
    }
    return false;
}

// ---- Guards and helpers ------------------------------------------------------------------------------------------

std::shared_ptr<TransverseViewData> MXImplantInfoWindowController::selectedRecord(const char* action) const {
    TransverseViewDataPtr record = plugin_ && !selectedFtspKey_.isEmpty() ? plugin_->transverseViewDataDic().value(selectedFtspKey_) : nullptr;
    if (!record && action) platform::logError(QStringLiteral("%1 _selectedFtspKey is nil").arg(QString::fromLatin1(action)));
    return record;
}

bool MXImplantInfoWindowController::drillVolumeAllowsEditing() {
    if (!implant::CurrentImplant::ROIVolume()) return true;
    // Answering Yes there removes the volume: the edit can then be made again.
    if (plugin_) implant::Entries(*plugin_).drillVolumeQuestion();
    configure();
    return false;
}

bool MXImplantInfoWindowController::guideAllowsEditing() {
    if (!plugin_ || MXGuideServices::checkDrillGuideRenderingAllowsEditing(plugin_->getSRView())) return true;
    configure();
    return false;
}

implant::RecordEditor MXImplantInfoWindowController::editor() const {
    static TransverseViewDataDic none;
    if (!plugin_) return implant::RecordEditor(none, nullptr, {});
    MXPluginHub* plugin = plugin_;
    return implant::RecordEditor(plugin->transverseViewDataDic(), plugin->catalogue(),
                                 [plugin](const QString& key) { implant::Undo::registerAtKey(plugin->undoManager(), key); });
}

void MXImplantInfoWindowController::registerUndo() {
    if (plugin_) editor().registerUndo(selectedFtspKey_);
}

void MXImplantInfoWindowController::selectionDidChange(implant::Selection::Change change, const QString& key) {
    // The filter's own panel only: the one the logic addressed before it announced through the selection.
    if (!plugin_ || MXRunServices::of(*plugin_).implantInfoWindowController() != this) return;
    if (change == implant::Selection::Change::Selected)
        setSelectedFtspKey(key);
    else
        configure();
}

float MXImplantInfoWindowController::selectedWidth() const {
    auto* popUp = control<QComboBox>(QStringLiteral("widthCombo"));
    return popUp && popUp->currentIndex() >= 0 ? popUp->currentData().toFloat() : 0.0f;
}

double MXImplantInfoWindowController::selectedTitleValue(const char* name) const {
    auto* popUp = control<QComboBox>(QString::fromLatin1(name));
    return popUp ? popUp->currentText().toDouble() : 0.0;
}

QStringList MXImplantInfoWindowController::numberList(bool maxillary, const QStringList& numbersInUse, const QString& own) {
    QStringList list = maxillary ? kMaxillaryNumbers : kMandibularNumbers;
    for (const QString& number : numbersInUse) {
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (list.at(i) == number && number != QLatin1String(MXImplantNumberNull) && number != own) {
                list.removeAt(i);
                break;
            }
        }
    }
    return list;
}

// ---- Refresh ------------------------------------------------------------------------------------------------------

void MXImplantInfoWindowController::configure() {
    // A refresh asked for while one runs (its own announcements redraw the section) runs after it.
    if (configuring_) {
        configureAgain_ = true;
        return;
    }
    configuring_ = true;
    int rounds = 0;
    do {
        configureAgain_ = false;
        configureOnce();
    } while (configureAgain_ && ++rounds < 3);
    configuring_ = false;
}

void MXImplantInfoWindowController::configureOnce() {
    sortedKeys_.clear();
    if (!plugin_) return;
    const TransverseViewDataDic implants = MXImplantSections(*plugin_).getTransverseViewDataImplantDic();
    if (implants.isEmpty()) {
        _configureNoImplant();
        return;
    }
    // The dictionary is ordered by key: the order along the arch.
    sortedKeys_ = implants.keys();
    const MXCatalogueDyn* catalogue = plugin_->catalogue();

    // The implant list.
    auto* implantCombo = control<QComboBox>(QStringLiteral("implantCombo"));
    if (implantCombo) {
        const QSignalBlocker block(implantCombo);
        implantCombo->clear();
        for (qsizetype i = 0; i < sortedKeys_.size(); ++i) {
            const TransverseViewDataPtr& r = implants.value(sortedKeys_.at(i));
            const bool anchorPin = r->drillSleeve() && r->drillSleeve()->isAnchorPinSleeve();
            const QString size = anchorPin ? QString()
                                           : QStringLiteral("%1 x %2").arg(platform::formatNumber(r->implantWidth() * 10.0f, QStringLiteral("#0.0")),
                                                                           platform::formatNumber(r->implantLength() * 10.0f, QStringLiteral("#0.0")));
            implantCombo->addItem(QStringLiteral("#%1: %2 %3 (%4)")
                                      .arg(i + 1)
                                      .arg(MXCatalogue::implantShortNameForImplantIdEnum(r->implantId()), size, r->implantNumber()));
        }
    }
    // The implant at the filter's index; beyond the list (or negative), the last one.
    qint64 index = plugin_->indexOfSelectedImplant();
    const qint64 last = sortedKeys_.size() - 1;
    if (quint64(index) > quint64(last)) index = last;
    if (implantCombo) {
        const QSignalBlocker block(implantCombo);
        implantCombo->setCurrentIndex(int(index));
    }
    selectedFtspKey_ = sortedKeys_.at(index);
    // The implant is selected on the other views too.
    MXImplantMarks(*plugin_).selectImplantOnCPRviewAtTspKey(selectedFtspKey_);
    if (plugin_->srController()) MXView3DServices::of(*plugin_).selectImplantIn3DView(selectedFtspKey_);

    setEnabled(control<QWidget>(QStringLiteral("lengthCombo")), true);
    setEnabled(control<QWidget>(QStringLiteral("ROIInfoButton")), selectedFtspKey_ == MXImplantSections(*plugin_).getCurrentFstpKey());
    for (const char* name : {"numberCombo", "systemCombo", "blAngleTextField", "mdAngleTextField", "autoWidthCheckBox", "blSlider", "mdSlider",
                             "mdPositionSlider", "deleteButton", "implantCombo", "systemInlineButton"})
        setEnabled(control<QWidget>(QString::fromLatin1(name)), true);

    const TransverseViewDataPtr r = plugin_->transverseViewDataDic().value(selectedFtspKey_);
    if (!r) {
        platform::logError(QStringLiteral("configure tvd is nil!!!"));
        return;
    }
    // The box title names the implant's number.
    if (auto* box = control<QGroupBox>(QStringLiteral("implantBox")))
        box->setTitle(r->implantNumber() == QLatin1String(MXImplantNumberNull)
                          ? localizedKey("IMPLANT_INFO_NO_NUMBER_WINDOW_TITLE", "Implant Info")
                          : localizedKey("IMPLANT_INFO_WINDOW_TITLE", "Implant Info (Implant %@)").replace(QLatin1String("%@"), r->implantNumber()));
    setChecked(control<QAbstractButton>(QStringLiteral("autoDisplayCheckButton")),
               platform::UserDefaults::standard().boolForKey(QString::fromLatin1(kAutoDisplayKey)));

    // The numbers: those of the arch that no other implant carries.
    QStringList inUse;
    const QMap<QString, CPRViewDataPtr>& marks = plugin_->cprViewDataDic();
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        if (!it.value()) {
            platform::log(QStringLiteral("ImplantInfo : cprvd is nil!!"));
            continue;
        }
        if (it.value()->containsImplant() && it.value()->textROI()) inUse << it.value()->textROI()->name();
    }
    if (auto* numbers = control<QComboBox>(QStringLiteral("numberCombo"))) {
        const QSignalBlocker block(numbers);
        numbers->clear();
        numbers->addItems(numberList(implant::CurrentImplant::isMaxillary(), inUse, r->implantNumber()));
        numbers->setCurrentIndex(numbers->findText(r->implantNumber()));
    }

    if (!catalogue) {
        platform::logError(QStringLiteral("ImplantInfo : no catalogue"));
        return;
    }
    // The makers, by name; each entry's tag is the maker's id.
    if (auto* companies = control<QComboBox>(QStringLiteral("companyCombo"))) {
        const QSignalBlocker block(companies);
        companies->clear();
        const QStringList all = MXCatalogue::companies();
        QStringList sorted = all;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < MXCatalogue::numberOfCompanies() && i < sorted.size(); ++i)
            companies->addItem(sorted.at(i), QVariant::fromValue<qlonglong>(all.indexOf(sorted.at(i))));
        companies->setCurrentIndex(companies->findData(QVariant::fromValue<qlonglong>(catalogue->companyIdForImplantId(r->implantId()))));
    }
    _systemComboConfigureWithCompanyId(catalogue->companyIdForImplantId(r->implantId()));

    // The default system.
    const bool isDefault = r->implantId() == implant::CurrentImplant::defaultImplantId();
    if (auto* line = control<QLabel>(QStringLiteral("systemLabelLite"))) line->setText(systemTitle(r->implantId(), catalogue->stringForImplantId(r->implantId())));
    if (auto* box = control<QAbstractButton>(QStringLiteral("systemDefaultCheckBox"))) {
        setChecked(box, isDefault);
        box->setEnabled(!isDefault);
    }

    // Widths of the system, the record's chosen; lengths of that width.
    if (auto* widths = control<QComboBox>(QStringLiteral("widthCombo"))) {
        const QSignalBlocker block(widths);
        widths->clear();
        const float chosen = catalogue->implantWidthForImplantId(r->implantId(), r->implantWidth(), r->implantLength());
        for (double w : catalogue->availableWidthsForImplantId(r->implantId())) {
            widths->addItem(platform::formatNumber(w * 10.0, QStringLiteral("#0.0"), platform::NumberLocale::User), QVariant(float(w)));
            if (float(w) == chosen) widths->setCurrentIndex(widths->count() - 1);
        }
    }
    if (auto* lengths = control<QComboBox>(QStringLiteral("lengthCombo"))) {
        const QSignalBlocker block(lengths);
        lengths->clear();
        for (double l : catalogue->availableLengthsForImplantId(r->implantId(), r->implantWidth())) {
            lengths->addItem(platform::formatNumber(l * 10.0, QStringLiteral("#0.0"), platform::NumberLocale::User), QVariant(l * 10.0));
            if (float(l * 10.0) == r->implantLength() * 10.0f) lengths->setCurrentIndex(lengths->count() - 1);
        }
    }
    const bool automatic = r->implantWidth() == 0.0f || r->autoWidth();
    setChecked(control<QAbstractButton>(QStringLiteral("autoWidthCheckBox")), automatic);
    setEnabled(control<QWidget>(QStringLiteral("widthCombo")), !automatic);
    const bool defaultWidth = r->implantWidth() == implant::CurrentImplant::defaultImplantWidth() || (r->autoWidth() && implant::CurrentImplant::defaultImplantWidth() == 0.0f);
    if (auto* box = control<QAbstractButton>(QStringLiteral("widthDefaultCheckBox"))) {
        setChecked(box, defaultWidth);
        box->setEnabled(!defaultWidth);
    }
    if (!automatic) previousManualWidth_ = selectedWidth();

    // Angles.
    auto setLabel = [this](const char* name, const QString& text) {
        if (auto* label = control<QLabel>(QString::fromLatin1(name))) label->setText(text);
    };
    setLabel("blSliderMinValue", QStringLiteral("-%1").arg(platform::formatNumber(89.9, QStringLiteral("#00"))));
    setLabel("blSliderMaxValue", platform::formatNumber(89.9, QStringLiteral("#00")));
    setLabel("mdSliderMinValue", QStringLiteral("-%1").arg(platform::formatNumber(60, QStringLiteral("#00"))));
    setLabel("mdSliderMaxValue", platform::formatNumber(60, QStringLiteral("#00")));
    auto setSlider = [this](const char* name, double value) {
        if (auto* slider = control<QSlider>(QString::fromLatin1(name))) {
            const QSignalBlocker block(slider);
            slider->setValue(int(std::lround(value)));
        }
    };
    setSlider("blSlider", double(r->implantBLAngle()) * kAngleScale);
    setSlider("mdSlider", double(r->implantMDAngle()) * kAngleScale);
    for (const auto& [name, angle] : {std::pair{"blAngleTextField", r->implantBLAngle()}, std::pair{"mdAngleTextField", r->implantMDAngle()}})
        if (auto* field = control<QLineEdit>(QString::fromLatin1(name))) field->setText(platform::formatNumber(angle, QStringLiteral("#00")));
    setEnabled(control<QWidget>(QStringLiteral("flipButton")), r->implantMDAngle() == 0.0f);
    if (auto* discard = control<QAbstractButton>(QStringLiteral("discardCheckBox"))) {
        discard->setEnabled(true);
        setChecked(discard, r->discardFromDrillguide());
    }

    // A new system: its width fits the bone again.
    if (systemDidChange_) {
        systemDidChange_ = false;
        _implantWidthShouldChange();
    }
    _configureMultiUnitWithTVD(*r);
}

void MXImplantInfoWindowController::_configureNoImplant() {
    window_->setWindowTitle(MXLocalization::localizedString(QStringLiteral("Implant Info")));
    if (auto* box = control<QGroupBox>(QStringLiteral("implantBox"))) box->setTitle(MXLocalization::localizedString(QStringLiteral("Implant Info")));
    setChecked(control<QAbstractButton>(QStringLiteral("autoDisplayCheckButton")),
               platform::UserDefaults::standard().boolForKey(QString::fromLatin1(kAutoDisplayKey)));
    for (const char* name : {"numberCombo", "widthCombo", "lengthCombo", "systemCombo", "implantCombo"})
        if (auto* popUp = control<QComboBox>(QString::fromLatin1(name))) {
            const QSignalBlocker block(popUp);
            popUp->clear();
        }
    if (auto* line = control<QLabel>(QStringLiteral("systemLabelLite"))) line->setText(QString::fromLatin1(MXImplantNumberNull));
    for (const char* name : {"numberCombo", "systemCombo", "systemDefaultCheckBox", "widthCombo", "lengthCombo", "widthDefaultCheckBox",
                             "autoWidthCheckBox", "blSlider", "mdSlider", "mdPositionSlider", "blAngleTextField", "mdAngleTextField",
                             "flipButton", "ROIInfoButton", "deleteButton", "implantCombo", "muCheckbox", "muRadio1", "muRadio2", "muRadio3",
                             "muRadio4", "muSlider", "discardCheckBox", "systemInlineButton"})
        setEnabled(control<QWidget>(QString::fromLatin1(name)), false);
    for (const char* name : {"blSlider", "mdSlider", "mdPositionSlider", "muSlider"})
        if (auto* slider = control<QSlider>(QString::fromLatin1(name))) {
            const QSignalBlocker block(slider);
            slider->setValue(0);
        }
    for (const char* name : {"blAngleTextField", "mdAngleTextField"})
        if (auto* field = control<QLineEdit>(QString::fromLatin1(name))) field->setText(platform::formatNumber(0, QStringLiteral("#00")));
    setChecked(control<QAbstractButton>(QStringLiteral("muCheckbox")), false);
    setChecked(control<QAbstractButton>(QStringLiteral("muRadio1")), true);
    setChecked(control<QAbstractButton>(QStringLiteral("discardCheckBox")), false);
}

void MXImplantInfoWindowController::_systemComboConfigureWithCompanyId(qint64 companyId) {
    const TransverseViewDataPtr r = plugin_ ? plugin_->transverseViewDataDic().value(selectedFtspKey_) : nullptr;
    if (!r) {
        platform::logError(QStringLiteral("configure tvd is nil!!!"));
        return;
    }
    auto* systems = control<QComboBox>(QStringLiteral("systemCombo"));
    const MXCatalogueDyn* catalogue = plugin_->catalogue();
    if (!systems || !catalogue) return;
    const QSignalBlocker block(systems);
    systems->clear();
    std::vector<std::pair<QString, qint64>> entries;
    for (qint64 id : catalogue->implantIdsForImplantCompanyId(companyId))
        entries.emplace_back(systemTitle(id, MXCatalogue::implantShortNameForImplantIdEnum(id)), id);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [title, id] : entries) systems->addItem(title, QVariant::fromValue<qlonglong>(id));
    // Another maker's list holds no entry of the record's system: its first entry stays chosen.
    const int chosen = systems->findData(QVariant::fromValue<qlonglong>(r->implantId()));
    systems->setCurrentIndex(chosen >= 0 ? chosen : (systems->count() > 0 ? 0 : -1));
}

void MXImplantInfoWindowController::_configureMultiUnitWithTVD(const TransverseViewData& r) {
    const MXCatalogueDyn* catalogue = plugin_ ? plugin_->catalogue() : nullptr;
    auto* box = control<QAbstractButton>(QStringLiteral("muCheckbox"));
    if (box) {
        box->setEnabled(catalogue && catalogue->isMultiUnitAllowedForImplantId(r.implantId()));
        setChecked(box, r.hasMultiunit());
    }
    const bool on = box && box->isChecked();
    for (const char* name : {"muRadio1", "muRadio2", "muRadio3", "muRadio4", "muSlider", "muHeightPopUpButton", "muDiameterPopUpButton",
                             "tcmuHeightPopUpButton", "tcmuDiameterPopUpButton", "tcmuApplyHeigthToAllButton", "tcmuApplyDiameterToAllButton",
                             "muAddToAllButton", "muRemoveFromAllButton"})
        setEnabled(control<QWidget>(QString::fromLatin1(name)), on);
    const char* radio = "muRadio1";
    double rotation = 0.0;
    if (on) {
        const double angle = r.muAngle();
        radio = angle > 29.0 ? "muRadio3" : angle > 17.5 ? "muRadio4" : angle > 15.0 ? "muRadio2" : "muRadio1";
        rotation = r.muRotation();
    }
    setChecked(control<QAbstractButton>(QString::fromLatin1(radio)), true);
    if (auto* slider = control<QSlider>(QStringLiteral("muSlider"))) {
        const QSignalBlocker block(slider);
        slider->setValue(int(std::lround(rotation)));
    }
    auto select = [this](const char* name, double value) {
        if (auto* popUp = control<QComboBox>(QString::fromLatin1(name))) {
            const QSignalBlocker block(popUp);
            popUp->setCurrentIndex(popUp->findText(titleOf(value)));
        }
    };
    select("muHeightPopUpButton", r.muHeight());
    select("muDiameterPopUpButton", r.muDiameter());
    if (auto* popUp = control<QComboBox>(QStringLiteral("tcmuDiameterPopUpButton"))) {
        const QSignalBlocker block(popUp);
        popUp->clear();
        popUp->addItems({titleOf(r.muDiameter()), titleOf(r.muDiameter() + 1.0)});
    }
    select("tcmuDiameterPopUpButton", r.tcmuDiameter());
    select("tcmuHeightPopUpButton", r.tcmuHeight());
}

// ---- Selection ---------------------------------------------------------------------------------------------------------

void MXImplantInfoWindowController::setSelectedFtspKey(const QString& requestedKey) {
    // A copy: callers pass entries of sortedKeys_, which configure() makes again.
    const QString key = requestedKey;
    configure();
    const bool valid = !sortedKeys_.isEmpty() && sortedKeys_.contains(key);
    if (valid && plugin_) plugin_->setIndexOfSelectedImplant(sortedKeys_.indexOf(key));
    previousManualWidth_ = 0.0f;
    if (!isDragging_) resetMDPositionSlider();
    if (!valid) {
        platform::logError(QStringLiteral("setSelectedFtspKey : invalid Key"));
        selectedFtspKey_.clear();
    } else {
        selectedFtspKey_ = key;
    }
    if (plugin_) plugin_->setSelectedFtspKey(selectedFtspKey_);
    configure();
}

void MXImplantInfoWindowController::resetMDPositionSlider() {
    isDragging_ = false;
    previousMDPosition_ = 0.0f;
    if (auto* slider = control<QSlider>(QStringLiteral("mdPositionSlider"))) {
        const QSignalBlocker block(slider);
        slider->setValue(0);
    }
}

// ---- Actions ---------------------------------------------------------------------------------------------------------------

void MXImplantInfoWindowController::implantComboAction() {
    auto* implants = control<QComboBox>(QStringLiteral("implantCombo"));
    if (!plugin_ || !implants) return;
    plugin_->setIndexOfSelectedImplant(implants->currentIndex());
    if (!sortedKeys_.isEmpty() && implants->currentIndex() >= 0 && implants->currentIndex() < sortedKeys_.size())
        setSelectedFtspKey(sortedKeys_.at(implants->currentIndex()));
    if (!selectedFtspKey_.isEmpty()) {
        resetMDPositionSlider();
        MXImplantFollowing(*plugin_).moveTspToImplantAtTspKey(selectedFtspKey_);
    }
}

void MXImplantInfoWindowController::numberComboAction() {
    const TransverseViewDataPtr r = selectedRecord("numberComboAction");
    auto* numbers = control<QComboBox>(QStringLiteral("numberCombo"));
    if (!r || !numbers || numbers->currentIndex() < 0) return;
    editor().setNumber(selectedFtspKey_, numbers->currentText());
    configure();
}

void MXImplantInfoWindowController::companyComboAction() {
    if (!drillVolumeAllowsEditing()) return;
    auto* companies = control<QComboBox>(QStringLiteral("companyCombo"));
    if (!companies || companies->currentIndex() < 0) return;
    _systemComboConfigureWithCompanyId(companies->currentData().toLongLong());
    systemComboAction();
}

void MXImplantInfoWindowController::systemComboAction() {
    if (!drillVolumeAllowsEditing()) return;
    const TransverseViewDataPtr r = selectedRecord("systemComboAction");
    auto* systems = control<QComboBox>(QStringLiteral("systemCombo"));
    if (!r || !systems || systems->currentIndex() < 0) return;
    previousManualWidth_ = 0.0f;
    systemDidChange_ = true;
    editor().setSystem(selectedFtspKey_, systems->currentData().toLongLong());
    configure();
}

void MXImplantInfoWindowController::systemInlineButtonAction() {
    const TransverseViewDataPtr r = selectedRecord("systemInlineButtonAction");
    if (!r || !r->containsImplant() || !plugin_ || !plugin_->catalogue()) return;
    if (!dimPopoverVC_) {
        dimPopoverVC_ = new MXDimPopoverViewController(*plugin_->catalogue(), MXLocalization::currentLanguage(), window_.get());
        // Each close drops the popover: the next request makes a new one.
        connect(dimPopoverVC_.data(), &MXDimPopoverViewController::popoverDidClose, this, [this] {
            if (dimPopoverVC_) dimPopoverVC_->deleteLater();
            dimPopoverVC_.clear();
        });
    }
    dimPopoverVC_->setImplantId(r->implantId());
    dimPopoverVC_->showRelativeToWidget(control<QWidget>(QStringLiteral("systemInlineButton")));
}

void MXImplantInfoWindowController::systemDefaultButtonAction() {
    auto* systems = control<QComboBox>(QStringLiteral("systemCombo"));
    if (!systems || systems->currentIndex() < 0) return;
    editor().setDefaultSystem(systems->currentData().toLongLong());
    configure();
}

void MXImplantInfoWindowController::widthComboAction() {
    if (!drillVolumeAllowsEditing()) return;
    if (!selectedRecord("_implantWidthShouldChange")) return;
    previousManualWidth_ = 0.0f;
    auto* box = control<QAbstractButton>(QStringLiteral("autoWidthCheckBox"));
    editor().setWidth(selectedFtspKey_, box && box->isChecked() ? 0.0f : selectedWidth());
}

void MXImplantInfoWindowController::lengthComboAction() {
    if (!drillVolumeAllowsEditing()) return;
    auto* lengths = control<QComboBox>(QStringLiteral("lengthCombo"));
    if (!plugin_ || !lengths || lengths->currentIndex() < 0 || !selectedRecord("lengthComboAction")) return;
    registerUndo();
    MXImplantEditing(*plugin_).setImplantLengthInMm(selectedFtspKey_, lengths->currentData().toFloat());
}

void MXImplantInfoWindowController::autoWidthCheckBoxAction() {
    if (!drillVolumeAllowsEditing()) return;
    const TransverseViewDataPtr r = selectedRecord("autoWidthCheckBoxAction");
    if (!r || !r->containsImplant()) return;
    auto* box = control<QAbstractButton>(QStringLiteral("autoWidthCheckBox"));
    const bool automatic = box && box->isChecked();
    editor().setAutoWidth(selectedFtspKey_, automatic,
                          automatic ? 0.0f : previousManualWidth_ != 0.0f ? previousManualWidth_ : selectedWidth());
}

void MXImplantInfoWindowController::_implantWidthShouldChange() {
    auto* box = control<QAbstractButton>(QStringLiteral("autoWidthCheckBox"));
    const float width = box && box->isChecked() ? 0.0f : previousManualWidth_ != 0.0f ? previousManualWidth_ : selectedWidth();
    if (!selectedRecord("_implantWidthShouldChange")) return;
    // The system change that leads here registered its snapshot already: one per user action.
    editor().applyWidth(selectedFtspKey_, width);
}

void MXImplantInfoWindowController::widthDefaultCheckBoxAction() {
    const TransverseViewDataPtr r = selectedRecord("widthDefaultCheckBoxAction");
    if (!r || !r->containsImplant()) return;
    editor().setDefaultWidth(selectedWidth());
    configure();
}

void MXImplantInfoWindowController::blSliderAction() {
    auto* slider = control<QSlider>(QStringLiteral("blSlider"));
    if (!slider || !plugin_) return;
    if (!drillVolumeAllowsEditing() || !guideAllowsEditing()) return;
    const TransverseViewDataPtr r = selectedRecord("blSliderAction");
    if (!r) return;
    if (pressedSlider_.data() == slider) {
        registerUndo();
        pressedSlider_.clear();
    }
    MXImplantEditing(*plugin_).rotateImplantWithDeltaBLAngle(selectedFtspKey_, float(slider->value() / kAngleScale) - r->implantBLAngle(), true);
    configure();
}

void MXImplantInfoWindowController::mdSliderAction() {
    auto* slider = control<QSlider>(QStringLiteral("mdSlider"));
    if (!slider || !plugin_) return;
    if (!drillVolumeAllowsEditing() || !guideAllowsEditing()) return;
    const TransverseViewDataPtr r = selectedRecord("mdSliderAction");
    if (!r) return;
    if (pressedSlider_.data() == slider) {
        registerUndo();
        pressedSlider_.clear();
    }
    MXImplantEditing(*plugin_).rotateImplantWithDeltaMDAngle(selectedFtspKey_, float(slider->value() / kAngleScale) - r->implantMDAngle(), true);
    configure();
}

void MXImplantInfoWindowController::controlTextDidEndEditing(QObject* object) {
    auto* field = qobject_cast<QLineEdit*>(object);
    // Only a text the user changed: leaving the field as it was edits nothing.
    if (!field || !field->isModified() || !plugin_) return;
    field->setModified(false);
    platform::log(QStringLiteral("controlTextDidEndEditing : %1").arg(field->text()));
    const TransverseViewDataPtr r = selectedRecord("controlTextDidEndEditing");
    if (!r) return;
    const bool bl = field->objectName() == QLatin1String("blAngleTextField");
    const MXNumberField::Taken value = MXNumberField::take(field->text(), bl ? QStringLiteral("BL angle (°)") : QStringLiteral("MD angle (°)"),
                                                           bl ? kBLAngleRange : kMDAngleRange,
                                                           bl ? r->implantBLAngle() : r->implantMDAngle());
    if (!value.accepted) {
        // Refused: the record keeps its angle, and the field shows it again.
        configure();
        return;
    }
    if (!guideAllowsEditing()) return;
    registerUndo();
    if (bl)
        MXImplantEditing(*plugin_).rotateImplantWithDeltaBLAngle(selectedFtspKey_, float(value.value) - r->implantBLAngle(), true);
    else
        MXImplantEditing(*plugin_).rotateImplantWithDeltaMDAngle(selectedFtspKey_, float(value.value) - r->implantMDAngle(), true);
    if (auto* implants = control<QComboBox>(QStringLiteral("implantCombo"))) implants->setFocus();
    configure();
}

void MXImplantInfoWindowController::parallelize() {
    if (!plugin_ || !guideAllowsEditing()) return;
    registerUndo();
    MXImplantEditing(*plugin_).parallelizeImplantsToImplantAtKey(selectedFtspKey_);
    configure();
}

void MXImplantInfoWindowController::flip() {
    if (!plugin_ || !drillVolumeAllowsEditing() || !guideAllowsEditing()) return;
    MXImplantEditing(*plugin_).flip();
}

void MXImplantInfoWindowController::mdPositionSliderAction() {
    auto* slider = control<QSlider>(QStringLiteral("mdPositionSlider"));
    if (!slider || !plugin_) return;
    if (!selectedRecord("mdPositionSliderAction")) return;
    isDragging_ = true;
    const float value = float(slider->value() / kJogScale);
    if (pressedSlider_.data() == slider) {
        registerUndo();
        pressedSlider_.clear();
    }
    const float delta = value - previousMDPosition_;
    if (MXImplantEditing(*plugin_).moveXCPRViewRoisWithDistance(selectedFtspKey_, delta)) {
        previousMDPosition_ = value;
    } else {
        // Refused: the slider goes back by the step.
        const QSignalBlocker block(slider);
        slider->setValue(int(std::lround((value - delta) * kJogScale)));
    }
}

void MXImplantInfoWindowController::roiInfo() {
    if (plugin_) MXRunServices::of(*plugin_).implantROIInfo();
}

void MXImplantInfoWindowController::deleteImplant() {
    if (!plugin_ || selectedFtspKey_.isEmpty()) return;
    const QString key = selectedFtspKey_;
    QPointer<MXImplantInfoWindowController> self(this);
    // The snapshot is taken only once the user answered Yes, just before the implant goes.
    implant::Entries(*plugin_).askDeleteImplant(key, [self, key] {
        if (self && self->plugin_) self->editor().registerUndo(key);
    });
}

void MXImplantInfoWindowController::discardCheckBoxAction() {
    const TransverseViewDataPtr r = selectedRecord("discardCheckBoxAction");
    if (!r) return;
    auto* box = control<QAbstractButton>(QStringLiteral("discardCheckBox"));
    const QString key = selectedFtspKey_;
    MXPluginHub* plugin = plugin_;
    editor().setDiscardedFromGuide(key, box && box->isChecked(), [plugin, r, key] {
        // The sleeve of an implant left out of the guide goes from the 3D view.
        if (r->discardFromDrillguide() && plugin->getSRView()) MXView3DServices::of(*plugin).deleteDrillSleeveActorForKey(key);
    });
}

void MXImplantInfoWindowController::muCheckAction() {
    const TransverseViewDataPtr r = selectedRecord("muCheckAction");
    if (!r) return;
    auto* box = control<QAbstractButton>(QStringLiteral("muCheckbox"));
    const QString key = selectedFtspKey_;
    // The panel shows the abutment before the views hear of it.
    editor().setMultiUnit(key, box && box->isChecked(), [this] { configure(); });
    if (plugin_->getSRView() && r->hasMultiunit()) MXView3DServices::of(*plugin_).setImplantTubeActorsOpacity(0.5);
}

void MXImplantInfoWindowController::muRadioAction() {
    const TransverseViewDataPtr r = selectedRecord("muRadioAction");
    if (!r) return;
    auto on = [this](const char* name) {
        auto* radio = control<QAbstractButton>(QString::fromLatin1(name));
        return radio && radio->isChecked();
    };
    editor().setMultiUnitAngle(selectedFtspKey_, on("muRadio3") ? 30.0 : on("muRadio2") ? 17.0 : on("muRadio4") ? 18.0 : 0.0);
}

void MXImplantInfoWindowController::muSliderAction() {
    const TransverseViewDataPtr r = selectedRecord("muSliderAction");
    auto* slider = control<QSlider>(QStringLiteral("muSlider"));
    if (!r || !slider) return;
    editor().setMultiUnitRotation(selectedFtspKey_, slider->value());
}

void MXImplantInfoWindowController::muSetDiameterToS() {
    if (!selectedRecord("muSetDiameterToS")) return;
    editor().setMultiUnitDiameter(selectedFtspKey_, 4.0);
    configure();
}

void MXImplantInfoWindowController::muSetDiameterToR() {
    if (!selectedRecord("muSetDiameterToR")) return;
    editor().setMultiUnitDiameter(selectedFtspKey_, 4.8);
    configure();
}

void MXImplantInfoWindowController::muDiameterDidChange() {
    if (!selectedRecord("muDiameterDidChange")) return;
    editor().setMultiUnitDiameter(selectedFtspKey_, selectedTitleValue("muDiameterPopUpButton"));
    configure();
}

void MXImplantInfoWindowController::muHeightDidChange() {
    if (!selectedRecord("muHeightDidChange")) return;
    editor().setMultiUnitHeight(selectedFtspKey_, selectedTitleValue("muHeightPopUpButton"));
    configure();
}

void MXImplantInfoWindowController::muAddToAll() { _applyMultiUnitToAllImplantsRemove(false); }

void MXImplantInfoWindowController::muRemoveFromAll() { _applyMultiUnitToAllImplantsRemove(true); }

void MXImplantInfoWindowController::_applyMultiUnitToAllImplantsRemove(bool remove) {
    if (!selectedRecord(remove ? "muRemoveFromAll" : "muAddToAll")) return;
    editor().applyMultiUnitToAll(selectedFtspKey_, remove);
    configure();
}

void MXImplantInfoWindowController::tcmuHeightDidChange() {
    if (!selectedRecord("tcmuHeightDidChange")) return;
    editor().setTcmuHeight(selectedFtspKey_, selectedTitleValue("tcmuHeightPopUpButton"));
    configure();
}

void MXImplantInfoWindowController::tcmuDiameterDidChange() {
    if (!selectedRecord("tcmuDiameterDidChange")) return;
    editor().setTcmuDiameter(selectedFtspKey_, selectedTitleValue("tcmuDiameterPopUpButton"));
    configure();
}

void MXImplantInfoWindowController::tcmuApplyHeigthToAll() {
    if (!selectedRecord("tcmuApplyHeigthToAll")) return;
    editor().applyTcmuHeightToAll(selectedTitleValue("tcmuHeightPopUpButton"));
    configure();
}

void MXImplantInfoWindowController::tcmuApplyDiameterToAll() {
    if (!selectedRecord("tcmuApplyDiameterToAll")) return;
    editor().applyTcmuDiameterToAll(selectedTitleValue("tcmuDiameterPopUpButton"));
    configure();
}

void MXImplantInfoWindowController::autoDisplayAction() {
    auto* box = control<QAbstractButton>(QStringLiteral("autoDisplayCheckButton"));
    platform::UserDefaults::standard().setBool(box && box->isChecked(), QString::fromLatin1(kAutoDisplayKey));
}

void MXImplantInfoWindowController::disclosureButtonAction() { toggle(); }

// ---- The system view ---------------------------------------------------------------------------------------------------

void MXImplantInfoWindowController::toggle() {
    auto* button = control<QToolButton>(QStringLiteral("disclosureButton"));
    auto* systemView = control<QWidget>(QStringLiteral("systemView"));
    if (!systemView) return;
    if (isAnimating_) {
        // A press while the view is being revealed only flips the button back.
        if (button) setChecked(button, !button->isChecked());
        return;
    }
    isAnimating_ = true;
    const QRect frame = window_->geometry();
    if (systemView->isHidden()) {
        // Reveal: the window grows (its top edge stays), the view fades in below the implant box.
        auto* fade = new QGraphicsOpacityEffect(systemView);
        fade->setOpacity(0.0);
        systemView->setGraphicsEffect(fade);
        systemView->setVisible(true);
        if (window_->layout()) window_->layout()->activate();
        window_->setGeometry(frame.x(), frame.y(), frame.width() + kSystemViewWidth, frame.height() + kSystemViewHeight);
        if (button) button->setArrowType(Qt::DownArrow);
        finishReveal(1);
    } else {
        systemView->setVisible(false);
        systemView->setGraphicsEffect(nullptr);
        // The smaller minimum size holds before the window shrinks.
        if (window_->layout()) window_->layout()->activate();
        window_->setGeometry(frame.x(), frame.y(), std::max(0, frame.width() - kSystemViewWidth), std::max(0, frame.height() - kSystemViewHeight));
        if (button) button->setArrowType(Qt::RightArrow);
        isAnimating_ = false;
    }
}

void MXImplantInfoWindowController::finishReveal(int step) {
    QPointer<MXImplantInfoWindowController> self(this);
    platform::Dispatch::after(kRevealSeconds / kRevealSteps, [self, step] {
        if (!self) return;
        auto* systemView = self->control<QWidget>(QStringLiteral("systemView"));
        auto* fade = systemView ? qobject_cast<QGraphicsOpacityEffect*>(systemView->graphicsEffect()) : nullptr;
        if (step < kRevealSteps && fade) {
            fade->setOpacity(double(step) / kRevealSteps);
            self->finishReveal(step + 1);
            return;
        }
        if (systemView) systemView->setGraphicsEffect(nullptr);
        self->isAnimating_ = false;
    });
}

}  // namespace mx

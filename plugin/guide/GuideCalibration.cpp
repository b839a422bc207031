// The calibration guide of the menu: dialog, background build with its wait window, save, report.
#include "plugin/guide/GuideCalibration.h"

#include "plugin/guide/GuideBuildProgress.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <utility>

#include "host/surface/SRView.h"
#include "platform/Exceptions.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Formatting.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::guide {

namespace {

QString L(const QString& english) { return MXLocalization::localizedString(english); }

// A second request while a build runs: said in the log and to the user; nothing else happens (the
// wait window is not modal, so the menu stays within reach).
void tellBuildRunning() {
    platform::log("Calibration Drill Guide already running");
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Calibration Drill Guide"),
                                         QStringLiteral("A Calibration Drill Guide is being built. Please wait until it is finished, "
                                                        "or cancel it in its window."));
}

}  // namespace

// ---- Wait window ----

QString CalibrationWait::text() { return L(QStringLiteral("Computing Calibration Drill Guide...")); }

CalibrationWait::CalibrationWait(std::function<void()> onCancel)
    : window_(std::make_unique<view3d::CancelWindow>(text(), std::move(onCancel))) {}

CalibrationWait::~CalibrationWait() = default;

void CalibrationWait::show(QWidget* over) { window_->show(over); }

QString CalibrationWait::label() const { return window_->label()->text(); }

bool CalibrationWait::isVisible() const { return window_->isVisible(); }

QPushButton* CalibrationWait::cancelButton() const { return window_->cancelButton(); }

// ---- State ----

CalibrationViewState::~CalibrationViewState() {
    // The worker keeps its own share of the flag; a build outliving the view stops early.
    if (cancel) cancel->store(true);
}

// Raising the flag tells the worker to stop, and the worker's own share keeps the flag alive after
// the reset here. Dropping this share is what makes the finished build's result count as stale:
// its completion compares its flag with the one in this state and returns when they differ.
void CalibrationViewState::workspaceWillStart() {
    if (cancel) cancel->store(true);
    cancel.reset();
    wait.reset();
}

// ---- Calibration ----

Calibration::Calibration(SRView* view) : view_(view) {}

CalibrationViewState& Calibration::stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<CalibrationViewState>(); }

void Calibration::ask() {
    // One build at a time: a request while one runs asks nothing.
    if (isRunning()) {
        tellBuildRunning();
        return;
    }
    for (;;) {
        platform::AlertSpec spec;
        spec.messageText = L(QStringLiteral("Calibration Drill Guide"));
        // The %i is filled in after the translation, so each translated text has to keep it.
        spec.informativeText =
            L(QStringLiteral("This will build a Calibration Drill Guide with %i Drill Holes of increasing Diameters and export it as "
                             "STL.\n\nPlease set the Inner Diameter (in mm) of the Drill Sleeve you want to calibrate."))
                .replace(QStringLiteral("%i"), QString::number(CalibrationGeometry::kHoles));
        spec.buttons = QStringList{L(QStringLiteral("Continue")), L(QStringLiteral("Cancel"))};
        spec.hasTextField = true;
        spec.fieldSize = QSize(60, 24);
        const platform::AlertResult answer = platform::Alert::runModal(spec);
        if (answer.response != platform::AlertFirstButton) return;
        // An entry that does not parse falls through to the alert below, and the loop asks again
        // with a fresh dialog; any answer but Continue leaves the loop.
        if (const std::optional<double> diameter = CalibrationGuide::parseInnerDiameter(answer.fieldText)) {
            platform::log(QStringLiteral("Start Calibration Drill Guide with innerDiameter %1").arg(platform::formatCFloat(*diameter)));
            // The dialog asks for a diameter while the build takes a radius: an entry of 5 mm
            // starts the build with 2.5.
            start(*diameter / 2.0);
            return;
        }
        SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Invalid Inner Diameter"), QStringLiteral("Please set a valid numeric value."));
    }
}

// The presence of the flag means running, not its value. A cancelled build therefore still counts
// as running until its completion has come back to the main thread.
bool Calibration::isRunning() const { return stateOf(view_).cancel != nullptr; }

bool Calibration::start(double radius) {
    CalibrationViewState& state = stateOf(view_);
    // Checked here as well as in ask(), because start() can be called directly and a second flag
    // would orphan the first build.
    if (state.cancel) {
        tellBuildRunning();
        return false;
    }
    auto cancelFlag = std::make_shared<std::atomic<bool>>(false);
    state.cancel = cancelFlag;
    auto context = std::make_shared<MXVolumeContext>();
    context->alert = [](const std::string& title, const std::string& message) {
        SRViewMXAdd::alertWithLocalizedTitle(QString::fromStdString(title), QString::fromStdString(message));
    };
    // Held on the heap and shared with the worker, since the build reads the spacing through a
    // plain pointer after start() has returned.
    auto spacing = std::make_shared<std::array<double, 3>>(
        std::array<double, 3>{CalibrationGuide::kSpacing, CalibrationGuide::kSpacing, CalibrationGuide::kSpacing});
    // Runs before the worker is queued, so its changes to the context and the spacing are complete
    // when the build reads them.
    if (state.tune) state.tune(*context, spacing->data());
    SRView* view = view_;
    // Captures the view and not this object, which may be a short-lived one; the button makes a
    // new Calibration, which finds the same state through the view.
    state.wait = std::make_unique<CalibrationWait>([view] { Calibration(view).cancel(); });
    state.wait->show(view_);
    // The worker only carries this guard along; it is tested on the main thread, where the view
    // lives.
    QPointer<SRView> guard(view_);
    platform::Dispatch::globalAsync(
        [radius, context, spacing, cancelFlag, guard, view] {
            CalibrationBuild built;
            try {
                MXVolumeContext ctx = *context;
                // The context holds a bare pointer to the flag. It stays valid through the build
                // because the lambda keeps its own share, even when the view's state has dropped
                // its one.
                ctx.cancelDrillGuide = cancelFlag.get();
                built = CalibrationGuide::build(radius, ctx, spacing->data());
            } catch (...) {
                // The build ends all the same: the wait window closes and the dentist is told.
                built = CalibrationBuild{};
                built.outcome = CalibrationBuild::Outcome::Failed;
                built.error = platform::describeException(std::current_exception());
            }
            platform::Dispatch::mainAsync([built, guard, view, cancelFlag] {
                // Has to come before stateOf(): the captured view is a plain pointer and may
                // dangle once the guard is null.
                if (!guard) return;
                CalibrationViewState& s = stateOf(view);
                // Compares which flag it is, not whether it is raised. If a new workspace dropped
                // build A and build B has started since, the state holds B's flag, so A's late
                // result leaves B's window and flag alone.
                if (s.cancel != cancelFlag) return;  // a new workspace dropped this build
                // The state is cleared before finish(), which can raise alerts and ask for a file:
                // the wait window is gone by then, and a new build may start.
                s.wait.reset();
                s.cancel.reset();
                finish(view, built);
            });
        },
        platform::QueuePriority::High);
    return true;
}

// Only raises the flag and leaves the state in place. The wait window stays, its button disabled,
// until the worker's completion clears both, so a second call before that still returns true and
// does no more.
bool Calibration::cancel() {
    CalibrationViewState& state = stateOf(view_);
    if (!state.cancel) return false;
    state.cancel->store(true);
    if (state.wait) state.wait->cancelButton()->setEnabled(false);
    platform::log("Cancelling Calibration Drill Guide");
    return true;
}

// Sorts the result in three: a failure with an error text is told, a result that is not Made or
// has no mesh ends without a file, and the rest goes on to the save. Called once the view's
// running state is cleared.
void Calibration::finish(SRView* view, const CalibrationBuild& built) {
    if (built.outcome == CalibrationBuild::Outcome::Failed && !built.error.empty()) {
        SRViewMXAdd::alertWithLocalizedTitle(
            QStringLiteral("Calibration Drill Guide"),
            L(QStringLiteral("The Calibration Drill Guide could not be built (%1). Please try again; when memory is short, close "
                             "other programs."))
                .arg(QString::fromStdString(built.error)));
        return;
    }
    if (built.outcome != CalibrationBuild::Outcome::Made || !built.mesh) return;
    MXModelServices* models = MXModelServices::shared();
    // The STL and its report are written, then put in place together; the report names the STL.
    const QDateTime date = platform::Dispatch::currentDateTime();
    // Refers to the build by reference, so the writer is valid only until finish() returns. The
    // date is copied from one reading taken before the save starts, so the time spent choosing a
    // file does not shift the report's date.
    const MXExportReportWriter report = [&built, date](const QString& pdfPath, const QString& stlName, const QString& digest, QString* why) {
        const QString text = CalibrationGuide::reportText(built.texts.innerDiameter, built.texts.indentedList, built.texts.size, date,
                                                          stlName, digest);
        return CalibrationGuide::renderReport(text, pdfPath, why, stlName, digest);
    };
    // Without the model services the path stays empty, which ends the command the same way as a
    // cancelled save.
    const QString path =
        models ? models->pathForExportSTLPolydataWithReport(view, built.mesh, QStringLiteral("CalibrationDrillGuide"), report) : QString();
    // Cancelled, or the files could not be written (already told): no information.
    if (path.isEmpty()) return;
    SRViewMXAdd::alertWithLocalizedTitle(QStringLiteral("Calibration Drill Guide Information"),
                                         CalibrationGuide::informationMessage(built.texts));
}

}  // namespace mx::guide

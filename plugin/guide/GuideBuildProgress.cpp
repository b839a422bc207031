/*
 * Turns a build's step numbers into the label of a cancel window it owns. The constructor puts the
 * bare title there, advance() rewrites the label from the step, and cancelling() replaces it for
 * good, since no call here clears its flag.
 */
#include "plugin/guide/GuideBuildProgress.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <utility>

#include "plugin/core/MXLocalization.h"

namespace mx::guide {

namespace {
QString L(const QString& english) { return MXLocalization::localizedString(english); }
}  // namespace

QString BuildProgress::title(bool implants) {
    return L(implants ? QStringLiteral("Generating Drill Guide") : QStringLiteral("Generating Splint"));
}

QString BuildProgress::stepText(const QString& title, int counter) {
    if (counter <= 0) return QStringLiteral("%1 ...").arg(title);
    // With kSteps at 5, counter 1 gives 20 and shows 20%. Rounding up matters for other counts: of
    // 8 steps, the first gives 12, shown as 20%.
    const int percent = counter * 100 / kSteps;
    const int shown = 10 * int(std::ceil(percent / 10.0));
    return QStringLiteral("%1 %2% ...").arg(title).arg(shown);
}

QString BuildProgress::cancellingText() { return L(QStringLiteral("Cancelling Drill Guide Build...")); }

BuildProgress::BuildProgress(const QString& title, std::function<void()> onCancel)
    : window_(std::make_unique<CancelWindow>(stepText(title, 0), std::move(onCancel))), title_(title) {
    window_->dialog()->setWindowTitle(title);
}

BuildProgress::~BuildProgress() = default;

void BuildProgress::show() { window_->show(); }

void BuildProgress::advance(int step) {
    // Progress that arrives after the cancel request must not overwrite the cancelling text.
    if (cancelling_) return;
    window_->label()->setText(stepText(title_, step - 1));
}

void BuildProgress::cancelling() {
    cancelling_ = true;
    window_->label()->setText(cancellingText());
    window_->cancelButton()->setEnabled(false);
}

QString BuildProgress::text() const { return window_->label()->text(); }

bool BuildProgress::isVisible() const { return window_->isVisible(); }

}  // namespace mx::guide

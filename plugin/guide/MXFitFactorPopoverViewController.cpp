/*
 * Turns slider movement into a fit factor on one sleeve or on all planned sleeves. A slider signal
 * goes through sliderMessage to the guide::FitPopover, which holds the editing logic, and
 * configure then writes into the widgets what that logic says is shown. The logic calls back
 * through preview, which runs the given function or else rebuilds the guide of the view. The
 * slider's signals are blocked during configure, so showing a value is not taken for an edit.
 */
#include "plugin/guide/MXFitFactorPopoverViewController.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/logic/GuidePanels.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXRun.h"

namespace mx {

namespace {
// The slider covers fits from 0 percent to the largest fit a sleeve takes (30 percent).
constexpr int kMaxPercent = int((MXDrillSleeveLimits::fitFactor.maximum - 1.0) * 100.0 + 0.5);
// Adding 0.5 before the cut to int rounds: a limit of 1.3 may come out just under 30 in binary and
// would otherwise give 29. The build stops here if the sleeve's limit moves.
static_assert(kMaxPercent == 30);
}  // namespace

MXFitFactorPopoverViewController::MXFitFactorPopoverViewController(MXDrillSleevePtr drillSleeve, SRView* view,
                                                                   QWidget* parent, std::function<void()> askPreview)
    : QWidget(parent, Qt::Popup), drillSleeve_(std::move(drillSleeve)), view_(view), preview_(std::move(askPreview)) {
    setObjectName(QStringLiteral("MXFitFactorPopoverViewController"));
    // Qt deletes the popover when it closes, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // Made before the widgets are filled, because configure() at the end of the constructor reads
    // it.
    popover_ = std::make_unique<guide::FitPopover>(drillSleeve_, [this] { preview(); });

    fitSlider_ = new QSlider(Qt::Horizontal, this);
    fitSlider_->setObjectName(QStringLiteral("fitSlider"));
    // Positions run from 0 to 300, so 125 stands for 12.5 percent; a page step is one whole
    // percent.
    fitSlider_->setRange(0, kMaxPercent * kSliderStepsPerPercent);
    fitSlider_->setSingleStep(1);
    fitSlider_->setPageStep(kSliderStepsPerPercent);
    fitSlider_->setTracking(true);
    fitTextField_ = new QLineEdit(this);
    fitTextField_->setObjectName(QStringLiteral("fitTextField"));
    fitTextField_->setReadOnly(true);
    innerDiameterTextField_ = new QLineEdit(this);
    innerDiameterTextField_->setObjectName(QStringLiteral("innerDiameterTextField"));
    innerDiameterTextField_->setReadOnly(true);
    applyToAllButton_ = new QPushButton(tr("Apply to All"), this);
    applyToAllButton_->setObjectName(QStringLiteral("applyToAllButton"));

    auto* form = new QFormLayout;
    form->addRow(tr("Fit (%)"), fitTextField_);
    form->addRow(tr("Hole diameter (mm)"), innerDiameterTextField_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fitSlider_);
    layout->addLayout(form);
    layout->addWidget(applyToAllButton_);

    // While the handle is dragged every value is a message of the drag; the release is one more
    // message, the one that previews. A value set by the keyboard or a click on the track is a
    // whole change on its own: it previews at once.
    connect(fitSlider_, &QSlider::valueChanged, this, [this] { sliderMessage(!fitSlider_->isSliderDown()); });
    connect(fitSlider_, &QSlider::sliderReleased, this, [this] { sliderMessage(true); });
    connect(applyToAllButton_, &QPushButton::clicked, this, [this] { applyToAll(); });
    configure();
}

MXFitFactorPopoverViewController::~MXFitFactorPopoverViewController() = default;

void MXFitFactorPopoverViewController::popUp(const QPoint& globalPoint) {
    adjustSize();
    move(globalPoint);
    show();
}

float MXFitFactorPopoverViewController::fitFactor() const { return popover_->fitFactor(); }

float MXFitFactorPopoverViewController::sliderValue() const {
    return float(fitSlider_->value()) / float(kSliderStepsPerPercent);
}

void MXFitFactorPopoverViewController::configure() {
    const guide::FitPopover::Shown shown = popover_->shown();
    {
        const QSignalBlocker blocker(fitSlider_);
        // Rounded rather than cut: a percentage that comes back as 6.99999 gives position 70, not
        // 69.
        fitSlider_->setValue(int(std::lround(double(shown.slider) * kSliderStepsPerPercent)));
    }
    // The text is read back from the slider, so both agree to the tenth of a percent.
    fitTextField_->setText(QString::number(double(sliderValue()), 'g', 4));
    innerDiameterTextField_->setText(QString::number(double(shown.innerDiameter), 'f', 2));
}

void MXFitFactorPopoverViewController::sliderMessage(bool released) {
    popover_->setTightness(sliderValue(), released ? guide::SliderEvent::LeftMouseUp : guide::SliderEvent::Drag);
    configure();
}

void MXFitFactorPopoverViewController::applyToAll() {
    // Every planned implant's sleeve, those the guide leaves out too.
    QList<MXDrillSleevePtr> sleeves;
    // Outside a run there are no records, and the logic is handed an empty list.
    if (const TransverseViewDataDic* records = MXRun::isOn() ? MXRun::sectionRecords() : nullptr) {
        for (const TransverseViewDataPtr& record : *records) {
            if (record && record->containsImplant() && record->drillSleeve()) sleeves.append(record->drillSleeve());
        }
    }
    popover_->applyToAll(sleeves);
    configure();
}

void MXFitFactorPopoverViewController::preview() {
    if (preview_)
        preview_();
    else if (view_)
        SRViewMXDrillGuide(view_).generateDrillGuideForPreview(true);
}

}  // namespace mx

#include "plugin/implant/MXDimPopoverViewController.h"

#include <QLabel>

#include <algorithm>

#include "platform/Bundle.h"
#include "platform/Formatting.h"
#include "plugin/plan/MXCatalogueDyn.h"

namespace mx {

namespace {

// Narrowest the popover's view gets, and the room left beside the wider label.
constexpr int kMinimumViewWidth = 180;
constexpr int kLabelMargin = 50;

// Each size x 10 (mm, single precision), one decimal in the user's locale, each followed by a space.
QString sizesText(const std::vector<double>& sizes) {
    QString text;
    for (double size : sizes)
        text += QStringLiteral("%1 ").arg(
            platform::formatNumber(static_cast<float>(size) * 10.0f, QStringLiteral("#0.0"), platform::NumberLocale::User));
    return text;
}

// A label keeps its origin and height and takes the width of its natural content size.
void fitWidth(QLabel* label) {
    if (label) label->resize(label->sizeHint().width(), label->height());
}

}  // namespace

MXDimPopoverViewController::MXDimPopoverViewController(const MXCatalogueDyn& catalogue, const QString& language,
                                                       QWidget* parent)
    : QWidget(parent, Qt::Popup), catalogue_(catalogue) {
    view_ = platform::Bundle::plugin().loadLayout(QStringLiteral("MXDimPopoverViewController"), language, this);
    if (view_) {
        view_->move(0, 0);
        widthsLabel_ = platform::findControl<QLabel>(view_, QStringLiteral("widthsLabel"));
        lengthsLabel_ = platform::findControl<QLabel>(view_, QStringLiteral("lengthsLabel"));
        resize(view_->size());
    }
}

void MXDimPopoverViewController::setImplantId(qint64 implantId) {
    implantId_ = implantId;
    configure();
}

void MXDimPopoverViewController::configure() {
    if (!view_) return;
    if (widthsLabel_) widthsLabel_->setText(sizesText(catalogue_.availableWidthsForImplantId(implantId_)));
    if (lengthsLabel_) lengthsLabel_->setText(sizesText(catalogue_.availableLengthsForImplantId(implantId_)));
    fitWidth(widthsLabel_);
    fitWidth(lengthsLabel_);
    const int widest = std::max(widthsLabel_ ? widthsLabel_->width() : 0, lengthsLabel_ ? lengthsLabel_->width() : 0);
    view_->resize(std::max(widest + kLabelMargin, kMinimumViewWidth), view_->height());
    resize(view_->size());
}

void MXDimPopoverViewController::showRelativeToWidget(QWidget* anchor) {
    if (anchor) {
        const QPoint right = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() / 2));
        setGeometry(QRect(QPoint(right.x(), right.y() - height() / 2), size()));
    }
    show();
    raise();
}

void MXDimPopoverViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit popoverDidClose();
}

}  // namespace mx

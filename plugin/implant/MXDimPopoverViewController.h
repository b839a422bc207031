#pragma once
// A small popover that lists every catalogue width and every catalogue length of one implant
// system in millimetres, so that the user sees at a glance which sizes the system offers. The
// implant information panel opens it beside its system button; it closes when the user clicks
// elsewhere. Its view comes from the layout "MXDimPopoverViewController" of the plug-in bundle,
// loaded when the controller is made, so the labels exist before the implant id is set.
#include <QString>
#include <QWidget>

class QLabel;

namespace mx {

class MXCatalogueDyn;

class MXDimPopoverViewController : public QWidget {
    Q_OBJECT

public:
    // `catalogue` is the planning run's catalogue service and must outlive the popover;
    // `language` picks the layout folder (English when the language has none).
    explicit MXDimPopoverViewController(const MXCatalogueDyn& catalogue,
                                        const QString& language = QStringLiteral("en"),
                                        QWidget* parent = nullptr);

    // The implant id whose sizes are shown; setting it refills and resizes the labels.
    qint64 implantId() const { return implantId_; }
    void setImplantId(qint64 implantId);

    // The loaded view and its two text fields (null when the layout could not be loaded).
    QWidget* view() const { return view_; }
    QLabel* widthsLabel() const { return widthsLabel_; }
    QLabel* lengthsLabel() const { return lengthsLabel_; }

    // Shows the popover on the right-hand side of `anchor`, vertically centred on it.
    void showRelativeToWidget(QWidget* anchor);

signals:
    // The popover closed (the user clicked elsewhere or it was closed by its owner).
    void popoverDidClose();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // Fills the labels with the id's sizes and gives the labels and the view their widths.
    void configure();

    const MXCatalogueDyn& catalogue_;
    QWidget* view_ = nullptr;
    QLabel* widthsLabel_ = nullptr;
    QLabel* lengthsLabel_ = nullptr;
    qint64 implantId_ = 0;
};

}  // namespace mx

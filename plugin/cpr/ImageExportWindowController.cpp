/*
 * Runs the settings window of the image export and turns its controls into an ImageExport::Choice.
 * The window is built from a layout at the first showWindow, after which the signals keep the
 * enabled state of the rows in step with the chosen mode. Export and Cancel both set closing_,
 * hide the window and hand control to the exporter, which then releases this controller. The two
 * enable flags must be set before the window is first shown.
 */
#include "plugin/cpr/ImageExportWindowController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "host/widgets/ContentSize.h"
#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/ImageExport.h"
#include "plugin/cpr/logic/ImageExportPlan.h"

namespace mx {

namespace {
constexpr int kMaximumNameLength = 50;
}

ImageExportWindowController::ImageExportWindowController(ImageExport* imageExport) : imageExport_(imageExport) {}

ImageExportWindowController::~ImageExportWindowController() {
    // Once the application object is gone or closing, Qt widgets can no longer be destroyed
    // properly, so the window is given up without being deleted.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

void ImageExportWindowController::showWindow() {
    if (!window_) {
        QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("ImageExportWindow"), MXLocalization::currentLanguage());
        // If the layout cannot be loaded, an empty window takes its place and the controls are not
        // found; that is why each control is tested for null before use.
        window_.reset(loaded ? loaded : new QWidget);
        window_->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
        window_->setWindowModality(Qt::ApplicationModal);
        imageNameTextField_ = platform::findControl<QLineEdit>(window_.get(), QStringLiteral("imageNameTextField"));
        tvMatrix_ = platform::findControl<QGroupBox>(window_.get(), QStringLiteral("tvMatrix"));
        for (int row = 0; row < 3; ++row) {
            sequenceRows_[row] = platform::findControl<QRadioButton>(window_.get(), QStringLiteral("sequenceRow%1").arg(row));
            tvRows_[row] = platform::findControl<QRadioButton>(window_.get(), QStringLiteral("tvRow%1").arg(row));
        }
        includeCPRViewButton_ = platform::findControl<QCheckBox>(window_.get(), QStringLiteral("includeCPRViewButton"));
        exportButton_ = platform::findControl<QPushButton>(window_.get(), QStringLiteral("exportButton"));
        cancelButton_ = platform::findControl<QPushButton>(window_.get(), QStringLiteral("cancelButton"));
        if (imageNameTextField_) {
            imageNameTextField_->setMaxLength(kMaximumNameLength);
            // The window is the context object of the connections, so they end with it and the
            // lambdas are not called through a window that is gone.
            QObject::connect(imageNameTextField_, &QLineEdit::textChanged, window_.get(),
                             [this](const QString& text) { if (exportButton_) exportButton_->setEnabled(!text.isEmpty()); });
        }
        for (QRadioButton* row : sequenceRows_)
            if (row) QObject::connect(row, &QRadioButton::toggled, window_.get(), [this](bool) { setSequenceMode(); });
        if (exportButton_) QObject::connect(exportButton_, &QPushButton::clicked, window_.get(), [this] { exportAction(); });
        if (cancelButton_) QObject::connect(cancelButton_, &QPushButton::clicked, window_.get(), [this] { cancelAction(); });
        // Comes after the controls are found and connected, since it sets their first state.
        windowDidLoad();
    }
    ContentSize::showWindow(window_.get());
}

void ImageExportWindowController::windowDidLoad() {
    if (tvRows_[0]) tvRows_[0]->setEnabled(enableExportROIs);
    if (tvRows_[1]) tvRows_[1]->setEnabled(enableExportImplantsROIs);
    // Row 0 stands for sections with records and row 1 for those with implants. Without records
    // the choice falls on row 2, which sets neither filter.
    if (!enableExportROIs && tvRows_[2]) tvRows_[2]->setChecked(true);
    if (exportButton_ && imageNameTextField_) exportButton_->setEnabled(!imageNameTextField_->text().isEmpty());
    setSequenceMode();
}

void ImageExportWindowController::setSequenceMode() {
    // Only the third sequence row means a series; the filter rows and the panoramic check box
    // apply to it alone. A filter row also needs its own flag, so going back to the series does
    // not enable a filter that has nothing to take.
    const bool series = sequenceRows_[2] && sequenceRows_[2]->isChecked();
    if (tvMatrix_) tvMatrix_->setEnabled(series);
    for (QRadioButton* row : tvRows_)
        if (row) row->setEnabled(series && (row != tvRows_[0] || enableExportROIs) && (row != tvRows_[1] || enableExportImplantsROIs));
    if (includeCPRViewButton_) includeCPRViewButton_->setEnabled(series);
}

bool ImageExportWindowController::textFieldShouldChangeCharacters(int location, int length, const QString& replacement) {
    const int current = imageNameTextField_ ? int(imageNameTextField_->text().size()) : 0;
    if (location < 0 || length < 0 || location + length > current) return false;
    // The length the text would have after the change: with 48 characters, replacing 3 by 5 gives
    // 50 and is accepted, replacing 3 by 6 gives 51 and is refused.
    const int newLength = current - length + int(replacement.size());
    if (exportButton_) exportButton_->setEnabled(newLength != 0);
    return newLength <= kMaximumNameLength;
}

void ImageExportWindowController::exportAction() {
    // closing_ keeps a second click from starting the export again while the controller waits for
    // its release.
    if (!imageNameTextField_ || imageNameTextField_->text().isEmpty() || closing_) return;
    // A name of characters that are all removed from file names would put the files beside the
    // chosen folder: refused, and the window stays for another name.
    if (cpr::ImageExportPlan::sanitizedName(imageNameTextField_->text()).isEmpty()) {
        platform::AlertSpec spec;
        spec.messageText = QStringLiteral("Maxillon");
        spec.informativeText = MXLocalization::localizedStringForKey(
            QStringLiteral("JPEG_EXPORT_INVALID_NAME"), QStringLiteral("This name cannot be used for the image files. Please type another name."));
        platform::Alert::beginSheet(window_.get(), spec, {});
        return;
    }
    closing_ = true;
    window_->hide();
    const auto checked = [](const QAbstractButton* button) { return button && button->isChecked(); };
    ImageExport::Choice choice;
    choice.name = imageNameTextField_->text();
    // Read from the series row down; if none of the rows is checked or found, the subject is None.
    choice.subject = checked(sequenceRows_[2])   ? ImageExport::Subject::Sections
                     : checked(sequenceRows_[1]) ? ImageExport::Subject::PanoramicView
                     : checked(sequenceRows_[0]) ? ImageExport::Subject::CurrentSection
                                                 : ImageExport::Subject::None;
    choice.sectionsWithRecords = checked(tvRows_[0]);
    choice.sectionsWithImplants = checked(tvRows_[1]);
    // A disabled check box keeps its check mark, so the enabled state is asked as well: a mark
    // left from the series mode does not count in the others.
    choice.withPanoramicView = includeCPRViewButton_ && includeCPRViewButton_->isEnabled() && includeCPRViewButton_->isChecked();
    // The exporter releases this controller: nothing of it may be used after this call.
    imageExport_->exportChoice(choice);
}

void ImageExportWindowController::cancelAction() {
    if (closing_) return;
    // Shares the flag with exportAction, so the exporter hears of one outcome only, whichever
    // button comes first.
    closing_ = true;
    if (window_) window_->hide();
    imageExport_->settingsWindowDidCancel();
}

}  // namespace mx

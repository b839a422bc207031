#pragma once
// The settings window of one JPEG export, from the layout "ImageExportWindow": the file name (at most
// 50 characters; Export is enabled only with a name), what to export (current section, panoramic
// view, all sections) and which sections (with records, with implants, all), and whether the
// panoramic view goes with a series. Window-modal; Export and Cancel close it and tell the exporter
// (Export hands it the choice: ImageExport::exportChoice); the window sets none of its settings.
#include <QString>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace mx {

class ImageExport;

class ImageExportWindowController {
public:
    explicit ImageExportWindowController(ImageExport* imageExport);
    ~ImageExportWindowController();
    ImageExportWindowController(const ImageExportWindowController&) = delete;
    ImageExportWindowController& operator=(const ImageExportWindowController&) = delete;

    // Loads and shows the window (the enabling flags are read then).
    void showWindow();
    void windowDidLoad();
    void setSequenceMode();
    void exportAction();
    void cancelAction();
    // The name field's edit check: an edit of `length` characters at `location` replaced by
    // `replacement`; false refuses it. Enables Export when the new text is not empty.
    bool textFieldShouldChangeCharacters(int location, int length, const QString& replacement);

    bool enableExportROIs = true;
    bool enableExportImplantsROIs = true;

    QWidget* window() const { return window_.get(); }
    QLineEdit* imageNameTextField() const { return imageNameTextField_; }
    QRadioButton* sequenceRow(int row) const { return sequenceRows_[row]; }
    QRadioButton* tvRow(int row) const { return tvRows_[row]; }
    QCheckBox* includeCPRViewButton() const { return includeCPRViewButton_; }
    QPushButton* exportButton() const { return exportButton_; }

private:
    ImageExport* imageExport_ = nullptr;
    std::unique_ptr<QWidget> window_;
    QLineEdit* imageNameTextField_ = nullptr;
    QGroupBox* tvMatrix_ = nullptr;
    QRadioButton* sequenceRows_[3] = {nullptr, nullptr, nullptr};
    QRadioButton* tvRows_[3] = {nullptr, nullptr, nullptr};
    QCheckBox* includeCPRViewButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool closing_ = false;
};

}  // namespace mx

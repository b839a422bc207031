// The boolean window: its controls (built in code), configure, the opacities and the actions.
#include "plugin/models/MXBooleanWindowController.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "host/surface/SRView.h"
#include "host/widgets/ContentSize.h"
#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/models/logic/MXBooleanOperation.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsAnnouncements.h"
#include "plugin/models/ModelsBooleans.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

// The window's texts come from the plug-in's string table (inside the controller an unqualified tr
// would be QObject::tr, which reads no table of ours).
QString localized(const char* english) { return MXLocalization::localizedString(QString::fromLatin1(english)); }

// Depending on the radio's group the tag is a model slot or an operation type. A missing button
// gives -1; a button without the property would give 0, as an invalid QVariant converts to 0.
int tagOf(const QAbstractButton* button) { return button ? button->property("tag").toInt() : -1; }

// The open eye, or the eye crossed out.
QIcon eyeIcon(bool crossed) {
    // The same size as the icon size build() sets on the eye buttons, so the drawing is not scaled
    // down to fit.
    QPixmap pixmap(22, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    QPainterPath lid;
    lid.moveTo(2, 8);
    // A quadratic curve passes halfway between its ends and its control point: control y of -1 and
    // 17 with ends at 8 put the lid's edges at 3.5 and 12.5, inside the 16-pixel height.
    lid.quadTo(11, -1, 20, 8);
    lid.quadTo(11, 17, 2, 8);
    painter.drawPath(lid);
    // Set only after the lid is drawn; an earlier brush would fill the lid as well as the pupil.
    painter.setBrush(QColor(40, 40, 40));
    painter.drawEllipse(QPointF(11, 8), 2.6, 2.6);
    if (crossed) {
        painter.setPen(QPen(QColor(200, 30, 30), 2.0));
        painter.drawLine(QPointF(3, 14), QPointF(19, 2));
    }
    // Painting has to end before the pixmap is copied into the icon, because a pixmap should not
    // be copied while a painter is active on it.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

// The window is a parentless widget owned by the unique_ptr, while this controller is the object
// that listens and acts. The operation must not be null and has to outlive the window's use, since
// configure() reads it without a test.
MXBooleanWindowController::MXBooleanWindowController(SRView* srView, MXBooleanOperation* booleanOperation)
    : srView_(srView), booleanOp_(booleanOperation), window_(std::make_unique<QWidget>()) {
    window_->setObjectName(QStringLiteral("MXBooleanWindowController"));
    // A tool window floating above the 3D window.
    window_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    window_->setWindowTitle(localized("Boolean Operation"));
    // The controls must exist before an observer registered below can call configure(), which uses
    // some of them without a null test.
    build();
    // Lets the controller see the window's close event without a QWidget subclass.
    window_->installEventFilter(this);
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(), this, [this](const platform::Notification&) { close(); });
    center.addObserver(QString::fromLatin1(MXSRViewDidCloseNotification), QVariant(), this,
                       [this](const platform::Notification&) { close(); });
    // Without a view the window is still built, but it observes no model changes and its actions
    // do nothing.
    if (srView_) {
        platform::Announcements::observe(QString::fromLatin1(MXBooleanDidChangeNotification), static_cast<const void*>(srView_.data()), this,
                                         [this](platform::Announcements::Kinds, const QVariant&) { configure(); });
        // A model put into a slot or taken out (an import, a deletion from the menu, an extraction).
        models::Announcements::observe(srView_.data(), models::ModelsChange::Slots, this, [this] { configure(); });
    }
}

MXBooleanWindowController::~MXBooleanWindowController() {
    // The callbacks capture this, so they must be gone before the controller is.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // Deleting the window can still send it events, and those must not reach a controller that is
    // half destroyed.
    if (window_) window_->removeEventFilter(this);
    // Widgets cannot be deleted once the application object is gone.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

// Creates the controls first, then the connections, then the layout. The controls are children of
// the window, which deletes them; the members are plain pointers to them.
void MXBooleanWindowController::build() {
    QWidget* w = window_.get();
    auto radio = [w](const char* title, int tag, const char* name) {
        auto* button = new QRadioButton(localized(title), w);
        button->setProperty("tag", tag);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    auto push = [w](const QString& title, const char* name) {
        auto* button = new QPushButton(title, w);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    // The tags of the object radios are slot numbers, the same ones hasModel and setEye take. Both
    // sides offer the same three model slots, but each has an "other" slot of its own: 4 for A and
    // 5 for B. The result is in slot 6.
    radio1StudyModel_ = radio("Working Model", MXImportedActorStudyModel, "radio1StudyModel");
    radio1WaxUpModel_ = radio("Wax-up Model", MXImportedActorWaxUp, "radio1WaxUpModel");
    radio1Antagonist_ = radio("Antagonist", MXImportedActorAntagonist, "radio1Antagonist");
    radio1Other_ = radio("Other Object A", 4, "radio1Other");
    radio2StudyModel_ = radio("Working Model", MXImportedActorStudyModel, "radio2StudyModel");
    radio2WaxUpModel_ = radio("Wax-up Model", MXImportedActorWaxUp, "radio2WaxUpModel");
    radio2Antagonist_ = radio("Antagonist", MXImportedActorAntagonist, "radio2Antagonist");
    radio2Other_ = radio("Other Object B", 5, "radio2Other");
    // These tags are operation types, a different set of numbers from the slots above;
    // booleanRadioDidChange passes them to chooseOperation.
    radioUnion_ = radio("Union (A + B)", MXBooleanOperation::Union, "radioUnion");
    radioDifference_ = radio("Difference (A - B)", MXBooleanOperation::Difference, "radioDifference");
    radioDifferenceReverse_ = radio("Difference (B - A)", MXBooleanOperation::ReverseDifference, "radioDifferenceReverse");
    radioIntersection_ = radio("Intersection (A and B)", MXBooleanOperation::Intersection, "radioIntersection");
    addObject1Button_ = push(localized("Add..."), "addObject1Button");
    deleteObject1Button_ = push(localized("Delete"), "deleteObject1Button");
    addObject2Button_ = push(localized("Add..."), "addObject2Button");
    deleteObject2Button_ = push(localized("Delete"), "deleteObject2Button");
    deleteButton3_ = push(localized("Delete"), "deleteButton3");
    opacity1Button_ = push(QString(), "opacity1Button");
    opacity2Button_ = push(QString(), "opacity2Button");
    opacity3Button_ = push(QString(), "opacity3Button");
    // Never shown: these two buttons only hold the open and the crossed icon, which setEye copies
    // onto the visible eyes.
    imageSourceEye_ = push(QString(), "imageSourceEye");
    imageSourceEyeSlash_ = push(QString(), "imageSourceEyeSlash");
    generateButton_ = push(localized("Generate"), "generateButton");
    cancelButton_ = push(localized("Cancel"), "cancelButton");
    exportButton_ = push(localized("Export..."), "exportButton");
    imageSourceEye_->setIcon(eyeIcon(false));
    imageSourceEyeSlash_->setIcon(eyeIcon(true));
    imageSourceEye_->hide();
    imageSourceEyeSlash_->hide();
    for (QPushButton* eye : {opacity1Button_, opacity2Button_, opacity3Button_}) {
        eye->setFlat(true);
        eye->setIconSize(QSize(22, 16));
        // Only a starting icon; configure() sets the one that fits the slot's opacity.
        eye->setIcon(imageSourceEye_->icon());
    }

    auto group = [this](const std::initializer_list<QRadioButton*> radios, void (MXBooleanWindowController::*action)(QAbstractButton*)) {
        // The button group, not the parent widget, decides which radios exclude each other, so A,
        // B and the operation can each have one checked.
        auto* buttons = new QButtonGroup(window_.get());
        buttons->setExclusive(true);
        for (QRadioButton* r : radios) {
            buttons->addButton(r);
            // Connected to clicked, which setChecked does not emit. configure() can therefore
            // check radios without triggering an edit; with toggled, each refresh would call back
            // into the boolean.
            connect(r, &QAbstractButton::clicked, this, [this, r, action] { (this->*action)(r); });
        }
    };
    group({radio1StudyModel_, radio1WaxUpModel_, radio1Antagonist_, radio1Other_}, &MXBooleanWindowController::object1RadioDidChange);
    group({radio2StudyModel_, radio2WaxUpModel_, radio2Antagonist_, radio2Other_}, &MXBooleanWindowController::object2RadioDidChange);
    group({radioUnion_, radioDifference_, radioDifferenceReverse_, radioIntersection_}, &MXBooleanWindowController::booleanRadioDidChange);
    auto click = [this](QPushButton* button, void (MXBooleanWindowController::*action)()) {
        // The action is captured by value because the parameter is gone by the time the button is
        // clicked.
        connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    };
    click(addObject1Button_, &MXBooleanWindowController::addObject1);
    click(deleteObject1Button_, &MXBooleanWindowController::deleteObject1);
    click(addObject2Button_, &MXBooleanWindowController::addObject2);
    click(deleteObject2Button_, &MXBooleanWindowController::deleteObject2);
    click(deleteButton3_, &MXBooleanWindowController::deleteObject3);
    click(opacity1Button_, &MXBooleanWindowController::opacity1ButtonAction);
    click(opacity2Button_, &MXBooleanWindowController::opacity2ButtonAction);
    click(opacity3Button_, &MXBooleanWindowController::opacity3ButtonAction);
    click(generateButton_, &MXBooleanWindowController::runBooleanOperation);
    click(cancelButton_, &MXBooleanWindowController::cancelBooleanOperation);
    click(exportButton_, &MXBooleanWindowController::exportBoolean);

    // Layout: object A, object B, the operation, the result, the buttons.
    auto* layout = new QVBoxLayout(w);
    auto objectBox = [w](const QString& title, std::initializer_list<QRadioButton*> radios, QPushButton* eye, QPushButton* add,
                         QPushButton* remove) {
        auto* box = new QGroupBox(title, w);
        auto* grid = new QGridLayout(box);
        int row = 0;
        // Four radios fill rows 0 to 3 and leave row at 4. The eye then goes to row 3, beside the
        // "other" radio, and Add and Delete go to row 4 below it.
        for (QRadioButton* r : radios) grid->addWidget(r, row++, 0, 1, 3);
        grid->addWidget(eye, row - 1, 3);
        grid->addWidget(add, row, 1);
        grid->addWidget(remove, row, 2);
        return box;
    };
    auto* objects = new QHBoxLayout;
    objects->addWidget(objectBox(localized("Object A"), {radio1StudyModel_, radio1WaxUpModel_, radio1Antagonist_, radio1Other_}, opacity1Button_,
                                 addObject1Button_, deleteObject1Button_));
    objects->addWidget(objectBox(localized("Object B"), {radio2StudyModel_, radio2WaxUpModel_, radio2Antagonist_, radio2Other_}, opacity2Button_,
                                 addObject2Button_, deleteObject2Button_));
    layout->addLayout(objects);
    auto* operation = new QGroupBox(localized("Operation"), w);
    auto* operationLayout = new QGridLayout(operation);
    operationLayout->addWidget(radioUnion_, 0, 0);
    operationLayout->addWidget(radioDifference_, 0, 1);
    operationLayout->addWidget(radioIntersection_, 1, 0);
    operationLayout->addWidget(radioDifferenceReverse_, 1, 1);
    layout->addWidget(operation);
    auto* result = new QGroupBox(localized("Result C"), w);
    auto* resultLayout = new QHBoxLayout(result);
    resultLayout->addWidget(opacity3Button_);
    resultLayout->addStretch(1);
    resultLayout->addWidget(exportButton_);
    resultLayout->addWidget(deleteButton3_);
    layout->addWidget(result);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(generateButton_);
    layout->addLayout(buttons);
    // Hidden widgets take no room in a layout, so the two icon holders leave no gap at the bottom.
    layout->addWidget(imageSourceEye_);
    layout->addWidget(imageSourceEyeSlash_);
}

// ---- Window ----------------------------------------------------------------------------------------

void MXBooleanWindowController::showWindow() {
    ContentSize::showWindow(window_.get());
    // The constructor does not configure, so this call gives the first showing its state. Later
    // showings reuse the same widgets and are brought up to date here.
    configure();
}

void MXBooleanWindowController::close() {
    // Hiding sends no close event, so booleanWindowDidClose is not called on this path.
    if (window_) window_->hide();
}

bool MXBooleanWindowController::windowShouldClose() {
    // Tells the view's boolean that the user has closed the window. The answer is true in either
    // case, so the closing goes ahead.
    if (srView_) models::Booleans(srView_).booleanWindowDidClose();
    return true;
}

bool MXBooleanWindowController::eventFilter(QObject* watched, QEvent* event) {
    // A close event comes only from the user's close box: the controller's own closings hide.
    if (watched == window_.get() && event->type() == QEvent::Close) {
        if (windowShouldClose()) {
            // An accepted close falls through to the base filter, which returns false and lets the
            // window handle the event. Returning true, as in the refusal below, would keep the
            // event from the window.
            event->accept();
        } else {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Refresh ---------------------------------------------------------------------------------------

bool MXBooleanWindowController::hasModel(int slot) const {
    // False without a view, so configure() then disables the controls that depend on a model.
    return srView_ && SRViewMXModels(srView_).importedActorAtIndex(slot) != nullptr;
}

double MXBooleanWindowController::opacityOfSlot(int slot) const {
    // Without a view the 0.0 makes setEye show the crossed eye.
    return srView_ ? SRViewMXAdd(srView_).getOpacityForImportedActorAtIndex(slot) : 0.0;
}

void MXBooleanWindowController::setEye(QPushButton* button, int slot) {
    if (!button) return;
    // Only full opacity counts as open: a slot at 0.5 shows the crossed eye, just like one at 0.
    const bool open = opacityOfSlot(slot) == 1.0;
    QPushButton* source = open ? imageSourceEye_ : imageSourceEyeSlash_;
    if (source) button->setIcon(source->icon());
    // Kept beside the icon because showsOpenEye cannot tell from the icon which eye is displayed.
    button->setProperty("eyeOpen", open);
}

bool MXBooleanWindowController::showsOpenEye(const QPushButton* button) const {
    // A button that setEye has not yet handled lacks the property and reads as closed.
    return button && button->property("eyeOpen").toBool();
}

// Reads the operation and the view and writes only to the controls, so repeated calls edit
// nothing. showWindow and both announcements of the view lead here.
void MXBooleanWindowController::configure() {
    const int a = booleanOp_->indexOfObjectA();
    const int b = booleanOp_->indexOfObjectB();
    auto check = [](QRadioButton* radio, bool on) {
        // Only ever checks. The exclusive group clears the previous radio, and Qt would ignore an
        // attempt to uncheck the group's checked one. If no radio matches, the earlier choice
        // stays displayed.
        if (radio && on) radio->setChecked(true);
    };
    auto enable = [](QWidget* widget, bool on) {
        if (widget) widget->setEnabled(on);
    };
    // 1. Object A.
    check(radio1StudyModel_, a == MXImportedActorStudyModel);
    check(radio1WaxUpModel_, a == MXImportedActorWaxUp);
    check(radio1Antagonist_, a == MXImportedActorAntagonist);
    // The "other" radios get no enable call here or below, so they can be chosen while slots 4 and
    // 5 are still empty.
    check(radio1Other_, a == 4);
    enable(radio1StudyModel_, hasModel(MXImportedActorStudyModel));
    enable(radio1WaxUpModel_, hasModel(MXImportedActorWaxUp));
    enable(radio1Antagonist_, hasModel(MXImportedActorAntagonist));
    // 2. Object B; its model radios follow object A's.
    check(radio2StudyModel_, b == MXImportedActorStudyModel);
    check(radio2WaxUpModel_, b == MXImportedActorWaxUp);
    check(radio2Antagonist_, b == MXImportedActorAntagonist);
    check(radio2Other_, b == 5);
    // Both sides use the same model slots, so A's result is copied instead of looked up again. The
    // block for object A therefore has to run first.
    enable(radio2StudyModel_, radio1StudyModel_->isEnabled());
    enable(radio2WaxUpModel_, radio1WaxUpModel_->isEnabled());
    enable(radio2Antagonist_, radio1Antagonist_->isEnabled());
    // 3. Operation.
    const int64_t type = booleanOp_->type();
    check(radioUnion_, type == MXBooleanOperation::Union);
    check(radioDifference_, type == MXBooleanOperation::Difference);
    check(radioDifferenceReverse_, type == MXBooleanOperation::ReverseDifference);
    check(radioIntersection_, type == MXBooleanOperation::Intersection);
    // 4. Delete, Cancel, Export.
    enable(deleteObject1Button_, hasModel(4));
    enable(deleteObject2Button_, hasModel(5));
    enable(deleteButton3_, hasModel(6));
    enable(cancelButton_, false);
    enable(exportButton_, hasModel(6));
    // 5. Generate: not with the same model on both sides.
    const bool sameModel = a == b && a >= MXImportedActorStudyModel && a <= MXImportedActorAntagonist;
    enable(generateButton_, !sameModel);
    // 6. Eyes: object A's and object B's slots, and the result.
    setEye(opacity1Button_, a);
    setEye(opacity2Button_, b);
    setEye(opacity3Button_, 6);
}

// ---- Actions ---------------------------------------------------------------------------------------
// Each forwards the user's choice to the boolean's named edits (models::Booleans); the window shows
// what they did when they announce it.

void MXBooleanWindowController::object1RadioDidChange(QAbstractButton* radio) {
    // The tag is the chosen slot, for instance 4 for "Other Object A".
    if (srView_) models::Booleans(srView_).chooseObject(models::Booleans::Side::A, tagOf(radio));
}

void MXBooleanWindowController::object2RadioDidChange(QAbstractButton* radio) {
    if (srView_) models::Booleans(srView_).chooseObject(models::Booleans::Side::B, tagOf(radio));
}

void MXBooleanWindowController::booleanRadioDidChange(QAbstractButton* radio) {
    // Here the tag is an operation type, not a slot.
    if (srView_) models::Booleans(srView_).chooseOperation(tagOf(radio));
}

void MXBooleanWindowController::addObject1() {
    if (srView_) models::Booleans(srView_).addOtherObject(models::Booleans::Side::A);
}

void MXBooleanWindowController::addObject2() {
    if (srView_) models::Booleans(srView_).addOtherObject(models::Booleans::Side::B);
}

void MXBooleanWindowController::deleteObject1() {
    if (srView_) models::Booleans(srView_).deleteOtherObject(models::Booleans::Side::A);
}

void MXBooleanWindowController::deleteObject2() {
    if (srView_) models::Booleans(srView_).deleteOtherObject(models::Booleans::Side::B);
}

void MXBooleanWindowController::deleteObject3() {
    if (srView_) models::Booleans(srView_).deleteResult();
}

// The first and second eyes show the slots of objects A and B (configure) and toggle those slots.
void MXBooleanWindowController::opacity1ButtonAction() {
    // The slot is read at the click, not when the button was connected, so the toggle follows the
    // latest choice of object A.
    if (srView_) models::Booleans(srView_).toggleSlotVisibility(booleanOp_->indexOfObjectA());
}

void MXBooleanWindowController::opacity2ButtonAction() {
    if (srView_) models::Booleans(srView_).toggleSlotVisibility(booleanOp_->indexOfObjectB());
}

void MXBooleanWindowController::opacity3ButtonAction() {
    // The result's slot is fixed, so no index is asked of the operation.
    if (srView_) models::Booleans(srView_).toggleSlotVisibility(6);
}

void MXBooleanWindowController::runBooleanOperation() {
    // Takes no operands: the objects and the operation are those the radio actions have already
    // passed on.
    if (srView_) models::Booleans(srView_).run();
}

void MXBooleanWindowController::cancelBooleanOperation() {
    if (srView_) models::Booleans(srView_).cancel();
}

void MXBooleanWindowController::exportBoolean() {
    // The same slot 6 that configure() tests before it enables the Export button.
    if (srView_) models::Export(srView_).exportModelAtIndex(6);
}

}  // namespace mx

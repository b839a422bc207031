#include "platform/UndoManager.h"

#include <QUndoCommand>
#include <QUndoStack>

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

namespace platform {

namespace {

class Step;

// One step: the registrations of one event as its children. QUndoCommand undoes the children in
// reverse order and redoes them in order. The stack redoes a command when it is pushed: the
// changes of the step have been made already, so that first redo does nothing.
class Group : public QUndoCommand {
public:
    void redo() override {
        if (!pushed_) {
            pushed_ = true;
            return;
        }
        QUndoCommand::redo();
    }

private:
    bool pushed_ = false;
};

}  // namespace

struct UndoManager::Impl {
    UndoManager* owner = nullptr;
    QUndoStack stack;
    Group* open = nullptr;  // the step of the current event, not yet on the stack
    Step* current = nullptr;  // the registration being undone or redone
    Group* currentGroup = nullptr;
    bool undoing = false, redoing = false;

    ~Impl() { delete open; }
    void checkpoint() {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(UndoManagerCheckpointNotification),
                                                 static_cast<const void*>(owner));
    }
};

namespace {

// One registration: its undo call, and the redo call its undo registered (or the other way round
// after a redo).
class Step : public QUndoCommand {
public:
    Step(UndoManager::Impl* manager, Group* group, std::function<void()> undo)
        : QUndoCommand(group), manager_(manager), group_(group), undo_(std::move(undo)) {}
    void undo() override { run(undo_, redo_); }
    void redo() override { run(redo_, undo_); }
    // Receives the call registered while this step runs.
    void setCounterpart(std::function<void()> action, bool forUndo) { (forUndo ? undo_ : redo_) = std::move(action); }

private:
    void run(std::function<void()>& action, std::function<void()>& counterpart) {
        // The action registers its counterpart afresh; what it replaces is spent.
        std::function<void()> f = std::move(action);
        action = nullptr;
        counterpart = nullptr;
        Step* previous = manager_->current;
        Group* previousGroup = manager_->currentGroup;
        manager_->current = this;
        manager_->currentGroup = group_;
        if (f) f();
        manager_->current = previous;
        manager_->currentGroup = previousGroup;
    }

    UndoManager::Impl* manager_;
    Group* group_;
    std::function<void()> undo_, redo_;
};

}  // namespace

UndoManager::UndoManager() : d_(std::make_shared<Impl>()) {
    d_->owner = this;
    d_->stack.setUndoLimit(0);
}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(std::function<void()> action) {
    if (!action) return;
    if (d_->undoing || d_->redoing) {
        // The undo of a step registers its redo, and its redo registers its undo again.
        if (d_->current) static_cast<Step*>(d_->current)->setCounterpart(std::move(action), d_->redoing);
        return;
    }
    if (!d_->open) {
        d_->open = new Group;
        // The step closes when the main queue next runs, after the event that opened it.
        std::weak_ptr<Impl> weak = d_;
        Dispatch::mainAsync([weak] {
            if (std::shared_ptr<Impl> d = weak.lock()) d->owner->endGrouping();
        });
    }
    new Step(d_.get(), d_->open, std::move(action));
    d_->checkpoint();
}

void UndoManager::setActionName(const QString& name) {
    if (d_->currentGroup)
        d_->currentGroup->setText(name);
    else if (d_->open)
        d_->open->setText(name);
}

bool UndoManager::canUndo() const { return (d_->open && d_->open->childCount() > 0) || d_->stack.canUndo(); }

bool UndoManager::canRedo() const { return !d_->open && d_->stack.canRedo(); }

QString UndoManager::undoActionName() const {
    if (d_->open) return d_->open->text();
    return d_->stack.canUndo() ? d_->stack.undoText() : QString();
}

QString UndoManager::redoActionName() const { return canRedo() ? d_->stack.redoText() : QString(); }

void UndoManager::undo() {
    if (d_->undoing || d_->redoing) return;
    endGrouping();
    if (!d_->stack.canUndo()) return;
    d_->undoing = true;
    d_->stack.undo();
    d_->undoing = false;
    d_->checkpoint();
}

void UndoManager::redo() {
    if (d_->undoing || d_->redoing) return;
    endGrouping();
    if (!d_->stack.canRedo()) return;
    d_->redoing = true;
    d_->stack.redo();
    d_->redoing = false;
    d_->checkpoint();
}

bool UndoManager::isUndoing() const { return d_->undoing; }
bool UndoManager::isRedoing() const { return d_->redoing; }

void UndoManager::endGrouping() {
    if (!d_->open) return;
    Group* group = d_->open;
    d_->open = nullptr;
    // Pushing drops the steps that could be redone.
    d_->stack.push(group);
    d_->checkpoint();
}

void UndoManager::removeAllActions() {
    delete d_->open;
    d_->open = nullptr;
    d_->stack.clear();
    d_->checkpoint();
}

int UndoManager::undoCount() const { return d_->stack.index() + (d_->open ? 1 : 0); }

}  // namespace platform

#pragma once
// A split view: panes side by side (Qt::Horizontal) or stacked (Qt::Vertical), separated by
// dividers the user drags. Divider i lies between pane i and pane i + 1; its position is the
// coordinate (x, or y from the top) where pane i ends.
//
// - The minimum possible position of divider i is where pane i has no size (it is collapsed), the
//   maximum where pane i + 1 has none. setPositionOfDivider limits the position to that range and
//   resizes only the two panes beside the divider.
// - A drag of a divider by the user goes through dragDivider, which first asks the constraint
//   callback (the window controller's splitView:constrainSplitPosition:ofSubviewAt:) for the
//   position to use. Positions set by the program are used as given (within the range).
//
// Main thread only.
#include <QSplitter>
#include <QSplitterHandle>

#include <functional>

class SplitView : public QSplitter {
    Q_OBJECT

public:
    // (split view, proposed position, divider index) -> position to use.
    using Constraint = std::function<double(SplitView*, double, int)>;

    explicit SplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~SplitView() override;

    // True for panes side by side.
    bool isVertical() const { return orientation() == Qt::Horizontal; }
    int numberOfDividers() const { return count() > 0 ? count() - 1 : 0; }
    double dividerThickness() const { return handleWidth(); }

    double positionOfDividerAtIndex(int index) const;
    double minPossiblePositionOfDividerAtIndex(int index) const;
    double maxPossiblePositionOfDividerAtIndex(int index) const;
    void setPositionOfDivider(double position, int index);
    // A user drag of divider `index` to `position`: the constraint decides, then the divider moves.
    void dragDivider(double position, int index);

    bool isSubviewCollapsed(const QWidget* subview) const;

    void setConstraint(Constraint constraint) { constraint_ = std::move(constraint); }
    const Constraint& constraint() const { return constraint_; }

    // The length of the split view along its dividers' axis.
    double length() const;

protected:
    QSplitterHandle* createHandle() override;

private:
    Constraint constraint_;
};

#pragma once
// The plug-in's 3D tools (numbers 100 and up; below 100 the host's): each feature defines the
// numbers of its tools and registers their handlers from its own sources (add), and the 3D view
// calls them by the tool's number: when the tool is chosen in the mini toolbar, when another tool
// replaces it, on Backspace/Delete while it is current, and for a point picked on a surface while
// it is current. A number is registered once: a second feature's add of it is refused.
//
// A registered tool takes the picked points (a tool without a pick handler drops them); a number
// nobody registered is a host tool, whose points go to the host. Main thread only.
#include <functional>
#include <map>

class SRView;

namespace mx::view3d {

struct ToolHandlers {
    // Chosen in the mini toolbar (before the host's 3D point tool is set).
    std::function<void(SRView* view)> selected;
    // Another tool replaced it (the new tool is already the previous tool of the view's state).
    std::function<void(SRView* view)> ended;
    // Backspace or Delete while it is the current tool.
    std::function<void(SRView* view)> deleteKey;
    // A point picked on a surface (patient millimetres) while it is the current tool, in `mode`.
    std::function<void(SRView* view, long mode, const double point[3])> pick;
    // Chosen without a cell of the tools matrix: choosing it makes the host's 3D point tool
    // current, whose picks then come here.
    bool hostPointTool = false;
};

class Tools {
public:
    // Registers a feature's tool: false (and an error logged, nothing changed) when the number is
    // registered already, or the handlers are empty.
    static bool add(long tool, ToolHandlers handlers);
    // Registers the handlers of a tool (replacing what it had); with no handler at all, removes it.
    static void set(long tool, ToolHandlers handlers);
    // Replaces the pick handler of a tool alone (registering the tool if needed).
    static void setPick(long tool, std::function<void(SRView*, long, const double[3])> pick);
    // The handlers of a tool, or null for a number nobody registered.
    static const ToolHandlers* find(long tool);

    // Keeps the table as it is and puts it back at the end of its scope (tests that swap handlers).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::map<long, ToolHandlers> saved_;
    };
};

}  // namespace mx::view3d

#pragma once
// services::Commands: the commands of the application menu that the features own, by the action
// name the menu table gives them ("_importSTL0", "_drillGuide", ...). Each feature registers its
// commands from its own sources (a registrar in its *Commands.cpp); the hub's menu runs them by
// action, puts the guard in front (most need the 3D window and ask to open it) and asks their
// enabling rules when it configures its items. Main thread only.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class SRController;
class SRView;

namespace mx {
class MXPluginHub;
}

namespace mx::services {

// What a command gets when it runs: the run and its 3D window (the guard made sure the window is
// there when the command needs it).
struct CommandContext {
    MXPluginHub* hub = nullptr;
    SRController* controller = nullptr;
    SRView* view = nullptr;
    // Sets the check mark of the menu items that run this command.
    std::function<void(bool on)> setChecked;
};

struct Command {
    // What the menu makes sure of before the command runs.
    enum class Needs {
        View3D,      // the 3D window: without it, the user is asked to open it and nothing else runs
        Controller,  // the 3D window's controller: without it nothing happens and nothing is asked
    };
    Needs needs = Needs::View3D;
    // False while the command's work does not exist in this build: its item never gets its action
    // (the command still runs when it is reached by its action, and says so in the log).
    bool available = true;
    std::function<void(CommandContext& context)> run;
    // The enabling of the command's item (items that need the 3D window): asked with the open 3D
    // view; without the 3D window the item is off. None: the menu leaves the item's enabling alone.
    std::function<bool(SRView* view)> enabled;
    // The check mark of the command's item, asked with the open 3D view (none: no check mark).
    std::function<bool(SRView* view)> checked;
};

class Commands {
public:
    // Registers the command of an action (replacing what it had); an empty `run` removes it.
    static void add(const QString& action, Command command);
    // The command of an action, or null when no feature registered one.
    static const Command* find(const QString& action);
    // Every registered action, in name order.
    static QStringList actions();

    // Keeps the table as it is and puts it back at the end of its scope (tests that swap commands).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::map<QString, Command> saved_;
    };
};

}  // namespace mx::services

#pragma once
// view3d::SharedAlerts: the questions and messages that one feature of the 3D view shows on behalf
// of another (they were questions and messages of SRViewMXAdd, the 3D view's extension). The
// feature whose texts they are registers them by an id from its own sources; the other features
// ask for them by that id. The 3D view keeps only the table and names none of them.
//
// Main thread only.
#include <QString>

#include <functional>
#include <map>

class SRView;

namespace mx::view3d {

class SharedAlerts {
public:
    // A question: true for the answer named "Yes".
    using Question = std::function<bool(SRView* view)>;
    // A message with one number (a slot, or -1 for none).
    using Message = std::function<void(int argument)>;

    // Registers the question / message of an id (replacing what it had); an empty one removes it.
    static void setQuestion(const QString& id, Question question);
    static void setMessage(const QString& id, Message message);
    // Asks the question of `id`; `unregistered` when nobody registered it.
    static bool ask(const QString& id, SRView* view, bool unregistered = true);
    // Shows the message of `id` (nothing when nobody registered it).
    static void show(const QString& id, int argument = -1);

    // Keeps the table as it is and puts it back at the end of its scope (tests that swap handlers).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::map<QString, Question> questions_;
        std::map<QString, Message> messages_;
    };
};

}  // namespace mx::view3d

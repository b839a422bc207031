/*
 * Lets one feature show a question or message that another registered under a shared id. Questions
 * and messages have separate maps, so the same id can be used in both. Each handler is copied
 * before it is called and may therefore replace or remove its own entry.
 */
#include "plugin/view3d/MXSRSharedAlerts.h"

namespace mx::view3d {

namespace {

struct Table {
    std::map<QString, SharedAlerts::Question> questions;
    std::map<QString, SharedAlerts::Message> messages;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

void SharedAlerts::setQuestion(const QString& id, Question question) {
    if (!question)
        table().questions.erase(id);
    else
        table().questions[id] = std::move(question);
}

void SharedAlerts::setMessage(const QString& id, Message message) {
    if (!message)
        table().messages.erase(id);
    else
        table().messages[id] = std::move(message);
}

bool SharedAlerts::ask(const QString& id, SRView* view, bool unregistered) {
    const auto it = table().questions.find(id);
    // The caller chooses the answer for a missing question; the default of true makes it count as
    // yes.
    if (it == table().questions.end()) return unregistered;
    const Question question = it->second;
    return question(view);
}

void SharedAlerts::show(const QString& id, int argument) {
    const auto it = table().messages.find(id);
    if (it == table().messages.end()) return;
    const Message message = it->second;
    message(argument);
}

SharedAlerts::Scope::Scope() : questions_(table().questions), messages_(table().messages) {}

SharedAlerts::Scope::~Scope() {
    table().questions = std::move(questions_);
    table().messages = std::move(messages_);
}

}  // namespace mx::view3d

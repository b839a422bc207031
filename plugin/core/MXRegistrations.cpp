/*
 * Formats each refusal once, for both the error log and a list that lasts as long as the process.
 */
#include "plugin/core/MXRegistrations.h"

#include "platform/QtLog.h"

namespace mx {

namespace {

// Built on first use, so static initialisers elsewhere can already refuse.
QStringList& refusals() {
    static QStringList list;
    return list;
}

}  // namespace

void Registrations::refuse(const QString& registry, const QString& number, const QString& name, const QString& holder) {
    const QString line = QStringLiteral("%1 %2: %3 refused, %4 has it").arg(registry, number, name, holder);
    platform::logError(line);
    refusals().append(line);
}

QStringList Registrations::refused() { return refusals(); }

}  // namespace mx

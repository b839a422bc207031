#pragma once
// The numbered registries (the workspace's start and end steps, the plan file's entries, the
// workspace's event rows, the mode switch steps, the actor handlers, the implant actor hooks) keep
// one registration per number: their order is their numbers, so a second registration under a
// number already taken is refused where it is registered (the first stays). Each refusal is logged
// as an error and kept here, so that the registrations a program makes at start can be checked for
// none refused. To put another registration in a number's place, remove the one there first.
//
// Main thread only.
#include <QString>
#include <QStringList>

namespace mx {

class Registrations {
public:
    // Notes that `registry` refused `name` under `number`, which `holder` has; logged as an error.
    static void refuse(const QString& registry, const QString& number, const QString& name, const QString& holder);
    // Every refusal so far, in order: "<registry> <number>: <name> refused, <holder> has it".
    static QStringList refused();
};

}  // namespace mx

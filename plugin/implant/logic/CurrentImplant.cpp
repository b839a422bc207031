/*
 * Sets the default implant id and its label together, so that both describe the same system.
 */
#include "plugin/implant/logic/CurrentImplant.h"

#include "platform/QtLog.h"
#include "plugin/plan/MXCatalogueDyn.h"

namespace mx::implant {

void CurrentImplantRecord::setDefaultImplantId(qint64 id, const MXCatalogueDyn& catalogue) {
    if (!catalogue.implantIdExist(id)) {
        platform::logError(QStringLiteral("default implantId %1 not found, the first system is used").arg(id));
        // Replaced before the two writes, so the label is looked up for 0 too.
        id = 0;
    }
    defaultImplantId = id;
    defaultImplant = catalogue.stringForImplantId(id);
}

}  // namespace mx::implant

/*
 * Answers which plug-in instance is running and turns section positions and numbers into text. The
 * hub pointer comes from the host's plug-in table by menu title and is then cached, while the run
 * flag lives in MXGlobals, so a hub can be found with no run on. The host-object getters read the
 * shared run state.
 */
#include "plugin/services/MXPluginHub.h"

#include <cmath>

#include "host/records/CPRCurvedPath.h"
#include "host/plugins/PluginManager.h"
#include "host/surface/SRView.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Formatting.h"
#include "plugin/services/MXGlobals.h"

namespace mx {

QMap<const void*, QMap<QString, CPRViewDataPtr>*>* MXGlobals::MPRPropertyDic_cprViewDataDic = nullptr;
bool MXGlobals::isPluginON = false;
bool MXGlobals::needCPRViewRrefresh = false;
bool MXGlobals::needEditCurvedPath = false;
bool MXGlobals::curvedPathIsDragging = false;
bool MXGlobals::transverseViewIsDragging = false;
bool MXGlobals::nervePointIsDragged = false;
std::shared_ptr<CPRCurvedPath> MXGlobals::previousCPRCurvedPath;
float MXGlobals::previousClippingRangeThickness = 0.0f;

void MXGlobals::initGlobals() {
    // A later call keeps the existing dictionary and its entries; until the first call the pointer
    // is null.
    if (!MPRPropertyDic_cprViewDataDic) MPRPropertyDic_cprViewDataDic = new QMap<const void*, QMap<QString, CPRViewDataPtr>*>();
}

MXPluginHub::~MXPluginHub() = default;

MXPluginHub* MXPluginHub::plugin() {
    static MXPluginHub* instance = nullptr;
    static platform::OnceFlag once;
    platform::Dispatch::once(once, [] {
        const QStringList titles =
            platform::Bundle::plugin().objectForInfoDictionaryKey(QStringLiteral("MenuTitles")).toStringList();
        if (titles.isEmpty()) return;
        // A missing title, or an instance of another class, leaves the pointer null.
        instance = dynamic_cast<MXPluginHub*>(PluginManager::shared().plugins().value(titles.first()));
    });
    return instance;
}

bool MXPluginHub::isPluginON() { return MXGlobals::isPluginON; }

QString MXPluginHub::ftspKeyWithFtsp(float ftsp) {
    const float scaled = float(double(ftsp) * 100.0);
    // Adding just under one half and truncating rounds halves away from zero: 0.125 scales to
    // 12.5, becomes 13 and gives 0.13, and -0.125 gives -0.13. A full 0.5f would lift a scaled
    // 0.49999997 to 1.
    const float rounded = std::trunc(scaled + std::copysign(0.49999997f, scaled));
    return platform::formatCFloat(double(rounded / 100.0f));
}

QString MXPluginHub::formatFloat(float value) {
    return QStringLiteral("%1").arg(platform::formatNumber(double(value), QStringLiteral("#0.00")));
}

CPRCurvedPath* MXPluginHub::curvedPath() const { return state_.host.cprController ? state_.host.cprController->curvedPath() : nullptr; }

SRView* MXPluginHub::getSRView() const { return state_.host.srController ? state_.host.srController->view() : nullptr; }

}  // namespace mx

// The sample's known geometry, read from its phantom.json.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "apps/demo/steps/Demo.h"

namespace mxdemo {

// Fills the demo's arch, canals, teeth and gaps from the sample's JSON, which the other steps use
// as known positions. Teeth that are present go into the jaw, crest and tip collections, the
// others become gaps. The lists are appended to, so they must be empty at the start: a second call
// would leave 18 arch points and return false. Text that is not valid JSON gives an empty object
// and fails the same final check.
bool readGeometry(Demo& demo) {
    QFile file(QDir(demo.options.sample).filePath(QStringLiteral("phantom.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("*** no phantom.json in %1").arg(demo.options.sample));
        return false;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray line = root.value(QStringLiteral("arch")).toObject().value(QStringLiteral("centreLine")).toArray();
    // Takes nine points evenly by index, both ends included: 21 points give 0, 3, 5, 8, 10, 13,
    // 15, 18 and 20, halves being rounded up. A line of fewer than two points adds none.
    for (int i = 0; i < 9 && line.size() > 1; ++i) demo.arch.push_back(point(line.at(int(std::lround(double(i) * (line.size() - 1) / 8.0)))));
    for (const QJsonValue& c : root.value(QStringLiteral("canals")).toArray()) {
        const QJsonObject canal = c.toObject();
        Canal made;
        made.side = canal.value(QStringLiteral("side")).toString();
        made.left = canal.value(QStringLiteral("side")).toString().startsWith(QLatin1Char('l'), Qt::CaseInsensitive);
        made.radius = canal.value(QStringLiteral("radius")).toDouble(1.25);
        for (const QJsonValue& p : canal.value(QStringLiteral("centreLine")).toArray()) made.centreLine.push_back(point(p));
        demo.canals.push_back(made);
    }
    for (const QJsonValue& t : root.value(QStringLiteral("teeth")).toObject().value(QStringLiteral("list")).toArray()) {
        const QJsonObject tooth = t.toObject();
        // Recorded before the presence test, so crownTips can also hold the tips of missing teeth.
        if (tooth.contains(QStringLiteral("crownTip")))
            demo.crownTips[tooth.value(QStringLiteral("number")).toInt()] = point(tooth.value(QStringLiteral("crownTip")));
        // A tooth without a "present" entry counts as present.
        if (tooth.value(QStringLiteral("present")).toBool(true)) {
            if (tooth.contains(QStringLiteral("crownTip")))
                demo.jawTeeth[tooth.value(QStringLiteral("number")).toInt()] = {point(tooth.value(QStringLiteral("crownTip"))),
                                                                           tooth.value(QStringLiteral("mesioDistal")).toDouble()};
            if (tooth.contains(QStringLiteral("crest"))) demo.crests[tooth.value(QStringLiteral("number")).toInt()] = point(tooth.value(QStringLiteral("crest")));
            if (tooth.contains(QStringLiteral("crownTip")))
                demo.presentTips.emplace_back(tooth.value(QStringLiteral("arcPosition")).toDouble(), point(tooth.value(QStringLiteral("crownTip"))));
            continue;
        }
        demo.gaps.push_back({tooth.value(QStringLiteral("number")).toInt(), point(tooth.value(QStringLiteral("crest"))),
                         point(tooth.value(QStringLiteral("rootTip")))});
    }
    // Sorted by arc position so that the first and last tips are the ends of the row, which the
    // radiographic markers rely on.
    std::sort(demo.presentTips.begin(), demo.presentTips.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    say(QStringLiteral("The sample: %1 (%2 gaps, %3 canals)").arg(root.value(QStringLiteral("jaw")).toString()).arg(demo.gaps.size()).arg(demo.canals.size()));
    // Canals are not required here; a sample without them still passes.
    return demo.arch.size() == 9 && !demo.gaps.empty();
}

}  // namespace mxdemo

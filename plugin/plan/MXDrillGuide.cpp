#include "plugin/plan/MXDrillGuide.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/QtLog.h"
#include "plugin/plan/MXPlanValues.h"
#include "plugin/plan/RecordFields.h"

namespace mx {

namespace {

float clampedAbove(float value, float low, float high) { return value > low ? std::min(value, high) : low; }

bool isTyped(qint64 type) { return drillGuideTypeRow(type) != nullptr; }

}  // namespace

MXDrillGuide::MXDrillGuide() : guideCurvedPath_(std::make_unique<CPRCurvedPath>()) {}

MXDrillGuide::~MXDrillGuide() = default;

std::shared_ptr<MXDrillGuide> MXDrillGuide::copy() const {
    auto guide = std::make_shared<MXDrillGuide>();
    fields().copy(*this, *guide);
    return guide;
}

std::shared_ptr<MXDrillGuide> MXDrillGuide::copyWithCurve() const {
    auto guide = copy();
    *guide->guideCurvedPath_ = *guideCurvedPath_;
    return guide;
}

// ---- Type and clamped settings ------------------------------------------------------------------

void MXDrillGuide::setType(qint64 type) {
    if (type == type_) {
        platform::logError("MXDrillGuide : type == _type");
        return;
    }
    type_ = type;
    if (const MXDrillGuideTypeRow* row = drillGuideTypeRow(type)) {
        platform::log(QStringLiteral("Set %1").arg(QLatin1String(row->name)));
        thickness_ = row->thickness;
        width_ = row->width;
        axialOffset_ = row->axialOffset;
        resolution = row->defaultResolution;
        maxCalcResolution = row->finestResolution;
        minCalcResolution = row->coarsestResolution;
    }
}

void MXDrillGuide::setThickness(float thickness) {
    if (std::isnan(thickness)) return;
    thickness_ = clampedAbove(thickness, minThickness(), maxThickness());
    for (const MXDrillGuideElementPtr& element : drillGuideElements)
        if (element) element->thickness = thickness_;
}

void MXDrillGuide::setWidth(float width) {
    if (std::isnan(width)) return;
    width_ = clampedAbove(width, MXTSDrillGuideMinWidth, MXTSDrillGuideMaxWidth);
    for (const MXDrillGuideElementPtr& element : drillGuideElements)
        if (element) element->width = width_;
}

void MXDrillGuide::setAxialOffset(float axialOffset) {
    if (std::isnan(axialOffset)) return;
    axialOffset_ = clampedAbove(axialOffset, minAxialOffset(), maxAxialOffset());
    for (const MXDrillGuideElementPtr& element : drillGuideElements)
        if (element) element->axialOffset = checked3DPointAxialOffset(element->axialOffset);
}

void MXDrillGuide::setTopThickness(float topThickness) {
    if (!std::isnan(topThickness)) topThickness_ = std::clamp(topThickness, 0.0f, kMaxTopThickness);
}

void MXDrillGuide::setAngleX(float angleX) {
    if (!std::isnan(angleX)) angleX_ = std::clamp(angleX, -kMaxAngleX, kMaxAngleX);
}

float MXDrillGuide::checked3DPointAxialOffset(float offset) const {
    return std::clamp(axialOffset_ + (std::isnan(offset) ? 0.0f : offset), minAxialOffset(), maxAxialOffset()) - axialOffset_;
}

float MXDrillGuide::checked3DPointVestOffset(float offset) const {
    return std::isnan(offset) ? 0.0f : std::clamp(offset, kMinSideOffset, kMaxSideOffset);
}

float MXDrillGuide::checked3DPointLingOffset(float offset) const {
    return std::isnan(offset) ? 0.0f : std::clamp(offset, kMinSideOffset, kMaxSideOffset);
}

// ---- Limits --------------------------------------------------------------------------------------

float MXDrillGuide::maxAxialOffset() const { return isTyped(type_) ? kMaxTypedAxialOffset : 0.0f; }

float MXDrillGuide::maxThickness() const {
    return type_ != MXDrillGuideTypeUndefined ? MXTSDrillGuidePalatalMucosaMaxThickness : 0.0f;
}

double MXDrillGuide::minResolution() const { return drillGuideLimitsRow(type_).coarsestResolution; }

double MXDrillGuide::maxResolution() const { return drillGuideLimitsRow(type_).finestResolution; }

double MXDrillGuide::defaultResolution() const { return drillGuideLimitsRow(type_).defaultResolution; }

double MXDrillGuide::precision() const {
    return std::max(0.0, (resolution - minResolution()) / (maxResolution() - minResolution()));
}

void MXDrillGuide::getLRSpacing(double spacing[3]) const {
    const double value = drillGuideLimitsRow(type_).surfaceSpacing;
    spacing[0] = spacing[1] = spacing[2] = value;
}

bool MXDrillGuide::isRightToLeft() const { return guideCurvedPath_->isRightToLeft(); }

// ---- Nodes ---------------------------------------------------------------------------------------

int MXDrillGuide::insertDrillGuideNodeAtPosition(const double position[3]) {
    const N3Vector node{position[0], position[1], position[2]};
    const int index = nodeCount() < 2 ? nodeCount() : guideCurvedPath_->indexForNode(node);
    guideCurvedPath_->insertPatientNode(node, index);
    drillGuideElements.insert(index, std::make_shared<MXDrillGuideElement>(width_, 0.0f, thickness_));
    if (!isUnarchiving)
        point3DPositionArray.insert(index, platform::boxed(platform::Point3D(position[0], position[1], position[2])));
    return index;
}

void MXDrillGuide::removeDrillGuideNodeAtIndex(int index) {
    if (index >= 0 && index < nodeCount()) guideCurvedPath_->removeNodeAtIndex(index);
    if (index >= 0 && index < drillGuideElements.size()) drillGuideElements.removeAt(index);
}

void MXDrillGuide::removeAll3DPoints() {
    drillGuideElements.clear();
    while (nodeCount() > 0) guideCurvedPath_->removeNodeAtIndex(0);
}

void MXDrillGuide::restoreCurvedPath() {
    // Appended as stored: inserting each by the curve's insertion rule could reorder them and
    // part the nodes from their elements.
    guideCurvedPath_->clearPath();
    for (const QVariant& value : point3DPositionArray) {
        const platform::Point3D p = value.value<platform::Point3D>();
        guideCurvedPath_->addPatientNode(N3Vector{p.x, p.y, p.z});
    }
}

void MXDrillGuide::resetInfos() {
    maxCalcResolution = maxResolution();
    minCalcResolution = minResolution();
    const double fallback = defaultResolution();
    if (resolution > minCalcResolution)
        resolution = autoResolution ? fallback : minCalcResolution;
    else if (resolution < maxCalcResolution)
        resolution = autoResolution ? fallback : maxCalcResolution;
    else
        resolution = fallback;
    memoryUsage = 0.0;
    buildDuration = 0.0;
    indexOfSelectedNode = 0;
    indexOfSelectedDrillSleeve = 0;
    isUnarchiving = false;
    substractAntagonist = false;
    showScalarDistance = false;
    smoothAntagonist = 0.0f;
    topThickness_ = 0.0f;
    angleX_ = 0.0f;
}

// ---- Archive -------------------------------------------------------------------------------------

namespace {

// A stored value outside its range is not given to its setter: the guide keeps the value it has
// (the blank's or the type's default), and the value is noted.
void readWithin(const platform::KeyedUnarchiver& unarchiver, const QString& key, MXNumberRange range,
                const char* what, const std::function<void(float)>& set, float kept, QStringList& notes) {
    const float value = unarchiver.decodeFloatForKey(key);
    if (planvalues::inRange(double(value), range.minimum, range.maximum)) {
        set(value);
    } else {
        notes << planvalues::replaced(QLatin1String(what), kept);
    }
}

}  // namespace

// The rows in the order the guide writes and reads its keys, then what a copy takes and the file
// does not keep (the build's state). A read guide starts blank (decode); the settings the window
// accepts go through the clamped setters, others leave the type's default (or 0) and are noted.
// A guide of no type keeps the thickness and axial offset it had when it lost its type (setType
// keeps them; the next type writes its own): they are taken as stored, where its setters would
// hold them at 0. Neither a copy nor the file keeps the curve (rebuilt from the positions) or
// isUnarchiving.
const RecordFields<MXDrillGuide>& MXDrillGuide::fields() {
    using G = MXDrillGuide;
    using R = MXDrillGuideRanges;
    using Unarchiver = platform::KeyedUnarchiver;
    static const RecordField<G> rows[] = {
        field<&G::type_, qint32>("type").readBy([](G& g, const Unarchiver& u, const QString& key) {
            const qint32 type = u.decodeInt32ForKey(key);
            const bool typeRead = !u.failedKeys().contains(key);
            if (typeRead && (type == MXDrillGuideTypeUndefined || isTyped(type))) {
                g.setType(type);
            } else {
                g.repairedValues_ << planvalues::replaced(QStringLiteral("the type"), 0.0);
                g.setType(MXDrillGuideTypeUndefined);
            }
        }),
        field<&G::thickness_>("thickness").readBy([](G& g, const Unarchiver& u, const QString& key) {
            const bool typed = isTyped(g.type_);
            readWithin(u, key, R::thickness, "the thickness", [&g, typed](float v) { typed ? g.setThickness(v) : void(g.thickness_ = v); },
                       g.thickness_, g.repairedValues_);
        }),
        field<&G::topThickness_>("topThickness").readBy([](G& g, const Unarchiver& u, const QString& key) {
            readWithin(u, key, R::topThickness, "the top thickness", [&g](float v) { g.setTopThickness(v); }, 0.0f, g.repairedValues_);
        }),
        field<&G::angleX_>("angleX").readBy([](G& g, const Unarchiver& u, const QString& key) {
            readWithin(u, key, R::angleX, "the angle X", [&g](float v) { g.setAngleX(v); }, 0.0f, g.repairedValues_);
        }),
        field<&G::width_>("width").readBy([](G& g, const Unarchiver& u, const QString& key) {
            readWithin(u, key, R::width, "the width", [&g](float v) { g.setWidth(v); }, g.width_, g.repairedValues_);
        }),
        field<&G::axialOffset_>("axialOffset").readBy([](G& g, const Unarchiver& u, const QString& key) {
            const bool typed = isTyped(g.type_);
            readWithin(u, key, R::axialOffset, "the axial offset",
                       [&g, typed](float v) { typed ? g.setAxialOffset(v) : void(g.axialOffset_ = v); }, g.axialOffset_, g.repairedValues_);
        }),
        field<&G::palatalDepth>("palatalDepth").readBy([](G& g, const Unarchiver& u, const QString& key) {
            g.palatalDepth = MXTSDrillGuidePalatalDepth;
            readWithin(u, key, R::palatalDepth, "the palatal depth", [&g](float v) { g.palatalDepth = v; }, g.palatalDepth,
                       g.repairedValues_);
        }),
        RecordField<G>{
            .key = "drillGuideElements",
            .encode = [](const G& g, platform::KeyedArchiver& a, const QString& key) {
                a.encodeObject(recordfields::recordList(g.drillGuideElements), key);
            },
            // Settings that are no node's settings are replaced by those a new node gets, so that
            // every other node keeps its own.
            .decode = [](G& g, const Unarchiver& u, const QString& key) {
                g.guideCurvedPath_ = std::make_unique<CPRCurvedPath>();
                for (const QVariant& value : u.decodeArrayForKey(key)) {
                    if (MXDrillGuideElementPtr element = platform::recordCast<MXDrillGuideElement>(value)) {
                        g.drillGuideElements.append(element);
                    } else {
                        g.drillGuideElements.append(std::make_shared<MXDrillGuideElement>(g.width_, 0.0f, g.thickness_));
                        g.repairedValues_ << QStringLiteral("the settings of node %1 (now the guide's: not node settings)")
                                                 .arg(g.drillGuideElements.size());
                    }
                }
                g.repairElements();
            },
            .copy = [](const G& from, G& to) {
                for (const MXDrillGuideElementPtr& element : from.drillGuideElements)
                    to.drillGuideElements.append(element ? element->copy() : nullptr);
            },
            .same = [](const G& a, const G& b) { return recordfields::sameRecords(a.drillGuideElements, b.drillGuideElements); },
        },
        field<&G::palatalMucosaSupported>("palatalMucosaSupported"),
        // Read after the build state is reset to the type's (the stored top thickness and angle kept).
        field<&G::autoResolution>("autoResolution").readBy([](G& g, const Unarchiver& u, const QString& key) {
            const float keptTopThickness = g.topThickness_, keptAngleX = g.angleX_;
            g.resetInfos();
            g.topThickness_ = keptTopThickness;
            g.angleX_ = keptAngleX;
            g.autoResolution = u.decodeBoolForKey(key);
        }),
        // Node i is position i with settings i. Only points of the 3D view are node positions: a
        // node whose position is anything else is left out with its settings, so that each
        // remaining position keeps its own settings. Settings beyond the positions belong to no node
        // and go; a position beyond the settings gets a new node's when the guide is attached,
        // except in a plan written before the settings existed (none stored), all told.
        field<&G::point3DPositionArray>("point3DPositionArray").readBy([](G& g, const Unarchiver& u, const QString& key) {
            const QVariantList positions = u.decodeArrayForKey(key);
            const qsizetype settings = g.drillGuideElements.size();
            QList<MXDrillGuideElementPtr> kept;
            for (qsizetype i = 0; i < positions.size(); ++i) {
                if (planvalues::isPoint(positions.at(i))) {
                    g.point3DPositionArray.append(positions.at(i));
                    if (i < settings) kept.append(g.drillGuideElements.at(i));
                } else {
                    g.repairedValues_ << QStringLiteral("node %1 (left out: its position is no point of the 3D view)").arg(i + 1);
                }
            }
            const auto nodes = [](qsizetype first, qsizetype last) {
                return first == last ? QStringLiteral("node %1").arg(first) : QStringLiteral("nodes %1 to %2").arg(first).arg(last);
            };
            if (settings > positions.size())
                g.repairedValues_ << QStringLiteral("the settings of %1 (left out: the guide has %2)")
                                         .arg(nodes(positions.size() + 1, settings),
                                              positions.size() == 1 ? QStringLiteral("1 node") : QStringLiteral("%1 nodes").arg(positions.size()));
            else if (settings > 0 && settings < positions.size())
                g.repairedValues_ << QStringLiteral("the settings of %1 (none stored: now a new node's)").arg(nodes(settings + 1, positions.size()));
            g.drillGuideElements = kept;
        }),
        // The selected node is one of the nodes (0 without any). A negative one reads 0, as ever;
        // one past the last is what a deletion of the last node leaves while the settings window is
        // closed: taken as the last, without a word; one further beyond is no node and is named.
        field<&G::indexOfSelectedNode>("indexOfSelectedNode").readBy([](G& g, const Unarchiver& u, const QString& key) {
            const qint32 storedNode = u.decodeInt32ForKey(key);
            const qint32 lastNode = qint32(std::max<qsizetype>(0, g.point3DPositionArray.size() - 1));
            g.indexOfSelectedNode = std::clamp<qint32>(storedNode, 0, lastNode);
            if (storedNode > (g.point3DPositionArray.isEmpty() ? lastNode : lastNode + 1))
                g.repairedValues_ << (g.point3DPositionArray.isEmpty()
                                          ? QStringLiteral("the selected node (now none: the guide has no nodes)")
                                          : QStringLiteral("the selected node (now node %1 of %2)")
                                                .arg(g.indexOfSelectedNode + 1)
                                                .arg(g.point3DPositionArray.size()));
        }),
        field<&G::indexOfSelectedDrillSleeve>("indexOfSelectedDrillSleeve").readBy([](G& g, const Unarchiver& u, const QString& key) {
            g.indexOfSelectedDrillSleeve = std::max<qint32>(0, u.decodeInt32ForKey(key));
        }),
        field<&G::substractAntagonist>("substractAntagonist"),
        field<&G::smoothAntagonist>("smoothAntagonist").readBy([](G& g, const Unarchiver& u, const QString& key) {
            readWithin(u, key, MXNumberRange{0.0, 1.0}, "the smoothing of the antagonist", [&g](float v) { g.smoothAntagonist = v; }, 0.0f,
                       g.repairedValues_);
        }),
        // The build's state: copied, never stored.
        field<&G::renderMode>("renderMode").notArchived(),
        field<&G::isDeletingDrillActors>("isDeletingDrillActors").notArchived(),
        field<&G::resolution>("resolution").notArchived(),
        field<&G::minCalcResolution>("minCalcResolution").notArchived(),
        field<&G::maxCalcResolution>("maxCalcResolution").notArchived(),
        field<&G::memoryUsage>("memoryUsage").notArchived(),
        field<&G::buildDuration>("buildDuration").notArchived(),
        field<&G::showScalarDistance>("showScalarDistance").notArchived(),
    };
    static const RecordFields<G> table(rows);
    return table;
}

void MXDrillGuide::encode(platform::KeyedArchiver& archiver) const { fields().encode(*this, archiver); }

void MXDrillGuide::decode(const platform::KeyedUnarchiver& unarchiver) {
    // A read guide starts blank: only what the type's defaults, the stored keys and resetInfos
    // give it.
    type_ = MXDrillGuideTypeUndefined;
    thickness_ = width_ = axialOffset_ = topThickness_ = angleX_ = 0.0f;
    resolution = minCalcResolution = maxCalcResolution = 0.0;
    autoResolution = false;
    drillGuideElements.clear();
    point3DPositionArray.clear();
    isDeletingDrillActors = false;
    repairedValues_.clear();
    renderMode = MXDrillGuideRenderModePreview;
    fields().decode(*this, unarchiver);
}

void MXDrillGuide::repairElements() {
    for (qsizetype i = 0; i < drillGuideElements.size(); ++i) {
        MXDrillGuideElement& element = *drillGuideElements.at(i);
        const QString node = QStringLiteral("node %1").arg(i + 1);
        auto check = [&](float& value, MXNumberRange range, const char* what, float repaired) {
            if (planvalues::inRange(double(value), range.minimum, range.maximum)) return;
            value = repaired;
            repairedValues_ << planvalues::replaced(QStringLiteral("the %1 of %2").arg(QLatin1String(what), node), repaired);
        };
        using R = MXDrillGuideRanges;
        check(element.width, R::width, "width", width_);
        check(element.thickness, R::thickness, "thickness", thickness_);
        check(element.axialOffset, R::axialOffset, "axial offset", 0.0f);
        // The node's offset adds to the guide's: the sum is capped as the settings window's edits
        // cap it (checked3DPointAxialOffset, with the bounds of a typed guide).
        const double sum = double(axialOffset_) + double(element.axialOffset);
        if (!planvalues::inRange(sum, R::axialOffset.minimum, R::axialOffset.maximum)) {
            element.axialOffset = float(std::clamp(sum, R::axialOffset.minimum, R::axialOffset.maximum)) - axialOffset_;
            repairedValues_ << planvalues::replaced(QStringLiteral("the axial offset of %1").arg(node), double(element.axialOffset));
        }
        check(element.vestOffset, R::sideOffset, "vestibular offset", 0.0f);
        check(element.lingOffset, R::sideOffset, "lingual offset", 0.0f);
    }
}

namespace {
const platform::RecordClassRegistration<MXDrillGuide> registration(MXDrillGuide::className());
}  // namespace

}  // namespace mx

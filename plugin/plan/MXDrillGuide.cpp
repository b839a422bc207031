#include "plugin/plan/MXDrillGuide.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/QtLog.h"
#include "plugin/plan/MXPlanValues.h"

namespace mx {

namespace {

float clampedAbove(float value, float low, float high) { return value > low ? std::min(value, high) : low; }

bool isTyped(qint64 type) { return drillGuideTypeRow(type) != nullptr; }

}  // namespace

MXDrillGuide::MXDrillGuide() : guideCurvedPath_(std::make_unique<CPRCurvedPath>()) {}

MXDrillGuide::~MXDrillGuide() = default;

std::shared_ptr<MXDrillGuide> MXDrillGuide::copy() const {
    auto guide = std::make_shared<MXDrillGuide>();
    guide->type_ = type_;
    guide->thickness_ = thickness_;
    guide->width_ = width_;
    guide->axialOffset_ = axialOffset_;
    guide->topThickness_ = topThickness_;
    guide->angleX_ = angleX_;
    for (const MXDrillGuideElementPtr& element : drillGuideElements)
        guide->drillGuideElements.append(element ? element->copy() : nullptr);
    guide->palatalDepth = palatalDepth;
    guide->palatalMucosaSupported = palatalMucosaSupported;
    // The list holds values: the copy's list is its own as soon as either side changes.
    guide->point3DPositionArray = point3DPositionArray;
    guide->renderMode = renderMode;
    guide->isDeletingDrillActors = isDeletingDrillActors;
    guide->isUnarchiving = false;
    guide->resolution = resolution;
    guide->minCalcResolution = minCalcResolution;
    guide->maxCalcResolution = maxCalcResolution;
    guide->memoryUsage = memoryUsage;
    guide->buildDuration = buildDuration;
    guide->autoResolution = autoResolution;
    guide->indexOfSelectedNode = indexOfSelectedNode;
    guide->indexOfSelectedDrillSleeve = indexOfSelectedDrillSleeve;
    guide->substractAntagonist = substractAntagonist;
    guide->smoothAntagonist = smoothAntagonist;
    guide->showScalarDistance = showScalarDistance;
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

void MXDrillGuide::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeInt32(qint32(type_), QStringLiteral("type"));
    archiver.encodeFloat(thickness_, QStringLiteral("thickness"));
    archiver.encodeFloat(topThickness_, QStringLiteral("topThickness"));
    archiver.encodeFloat(angleX_, QStringLiteral("angleX"));
    archiver.encodeFloat(width_, QStringLiteral("width"));
    archiver.encodeFloat(axialOffset_, QStringLiteral("axialOffset"));
    archiver.encodeFloat(palatalDepth, QStringLiteral("palatalDepth"));
    QVariantList elements;
    for (const MXDrillGuideElementPtr& element : drillGuideElements)
        if (element) elements.append(platform::recordVariant(element));
    archiver.encodeObject(elements, QStringLiteral("drillGuideElements"));
    archiver.encodeBool(palatalMucosaSupported, QStringLiteral("palatalMucosaSupported"));
    archiver.encodeBool(autoResolution, QStringLiteral("autoResolution"));
    archiver.encodeObject(point3DPositionArray, QStringLiteral("point3DPositionArray"));
    archiver.encodeInt32(indexOfSelectedNode, QStringLiteral("indexOfSelectedNode"));
    archiver.encodeInt32(indexOfSelectedDrillSleeve, QStringLiteral("indexOfSelectedDrillSleeve"));
    archiver.encodeBool(substractAntagonist, QStringLiteral("substractAntagonist"));
    archiver.encodeFloat(smoothAntagonist, QStringLiteral("smoothAntagonist"));
}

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

    // A stored value outside its range is not given to its setter: the guide keeps the value it
    // has (the blank's or the type's default), and the value is noted.
    auto stored = [&](const char* key, MXNumberRange range, const char* what, const std::function<void(float)>& set, float kept) {
        const float value = unarchiver.decodeFloatForKey(QLatin1String(key));
        if (planvalues::inRange(double(value), range.minimum, range.maximum)) {
            set(value);
        } else {
            repairedValues_ << planvalues::replaced(QLatin1String(what), kept);
        }
    };

    renderMode = MXDrillGuideRenderModePreview;
    const qint32 type = unarchiver.decodeInt32ForKey(QStringLiteral("type"));
    const bool typeRead = !unarchiver.failedKeys().contains(QStringLiteral("type"));
    if (typeRead && (type == MXDrillGuideTypeUndefined || isTyped(type))) {
        setType(type);
    } else {
        repairedValues_ << planvalues::replaced(QStringLiteral("the type"), 0.0);
        setType(MXDrillGuideTypeUndefined);
    }
    // Values the settings window accepts go through the clamped setters, as ever; others leave the
    // type's default (or 0). A guide of no type keeps the thickness and axial offset it had when
    // it lost its type (setType keeps them; the next type writes its own): they are taken as
    // stored, where its setters would hold them at 0.
    using R = MXDrillGuideRanges;
    const bool typed = isTyped(type_);
    stored("thickness", R::thickness, "the thickness", [this, typed](float v) { typed ? setThickness(v) : void(thickness_ = v); }, thickness_);
    stored("topThickness", R::topThickness, "the top thickness", [this](float v) { setTopThickness(v); }, 0.0f);
    stored("angleX", R::angleX, "the angle X", [this](float v) { setAngleX(v); }, 0.0f);
    stored("width", R::width, "the width", [this](float v) { setWidth(v); }, width_);
    stored("axialOffset", R::axialOffset, "the axial offset",
           [this, typed](float v) { typed ? setAxialOffset(v) : void(axialOffset_ = v); }, axialOffset_);
    palatalDepth = MXTSDrillGuidePalatalDepth;
    stored("palatalDepth", R::palatalDepth, "the palatal depth", [this](float v) { palatalDepth = v; }, palatalDepth);
    guideCurvedPath_ = std::make_unique<CPRCurvedPath>();
    // Settings that are no node's settings are replaced by those a new node gets, so that every
    // other node keeps its own.
    for (const QVariant& value : unarchiver.decodeArrayForKey(QStringLiteral("drillGuideElements"))) {
        if (MXDrillGuideElementPtr element = platform::recordCast<MXDrillGuideElement>(value)) {
            drillGuideElements.append(element);
        } else {
            drillGuideElements.append(std::make_shared<MXDrillGuideElement>(width_, 0.0f, thickness_));
            repairedValues_ << QStringLiteral("the settings of node %1 (now the guide's: not node settings)").arg(drillGuideElements.size());
        }
    }
    repairElements();
    palatalMucosaSupported = unarchiver.decodeBoolForKey(QStringLiteral("palatalMucosaSupported"));
    const float keptTopThickness = topThickness_, keptAngleX = angleX_;
    resetInfos();
    topThickness_ = keptTopThickness;
    angleX_ = keptAngleX;
    autoResolution = unarchiver.decodeBoolForKey(QStringLiteral("autoResolution"));
    // Node i is position i with settings i. Only points of the 3D view are node positions: a node
    // whose position is anything else is left out with its settings, so that each remaining
    // position keeps its own settings. Settings beyond the positions belong to no node and go; a
    // position beyond the settings gets a new node's when the guide is attached, except in a plan
    // written before the settings existed (none stored), all told.
    const QVariantList positions = unarchiver.decodeArrayForKey(QStringLiteral("point3DPositionArray"));
    const qsizetype settings = drillGuideElements.size();
    QList<MXDrillGuideElementPtr> kept;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        if (planvalues::isPoint(positions.at(i))) {
            point3DPositionArray.append(positions.at(i));
            if (i < settings) kept.append(drillGuideElements.at(i));
        } else {
            repairedValues_ << QStringLiteral("node %1 (left out: its position is no point of the 3D view)").arg(i + 1);
        }
    }
    const auto nodes = [](qsizetype first, qsizetype last) {
        return first == last ? QStringLiteral("node %1").arg(first) : QStringLiteral("nodes %1 to %2").arg(first).arg(last);
    };
    if (settings > positions.size())
        repairedValues_ << QStringLiteral("the settings of %1 (left out: the guide has %2)")
                               .arg(nodes(positions.size() + 1, settings),
                                    positions.size() == 1 ? QStringLiteral("1 node") : QStringLiteral("%1 nodes").arg(positions.size()));
    else if (settings > 0 && settings < positions.size())
        repairedValues_ << QStringLiteral("the settings of %1 (none stored: now a new node's)").arg(nodes(settings + 1, positions.size()));
    drillGuideElements = kept;
    // The selected node is one of the nodes (0 without any). A negative one reads 0, as ever; one
    // past the last is what a deletion of the last node leaves while the settings window is
    // closed: taken as the last, without a word; one further beyond is no node and is named.
    const qint32 storedNode = unarchiver.decodeInt32ForKey(QStringLiteral("indexOfSelectedNode"));
    const qint32 lastNode = qint32(std::max<qsizetype>(0, point3DPositionArray.size() - 1));
    indexOfSelectedNode = std::clamp<qint32>(storedNode, 0, lastNode);
    if (storedNode > (point3DPositionArray.isEmpty() ? lastNode : lastNode + 1))
        repairedValues_ << (point3DPositionArray.isEmpty()
                                ? QStringLiteral("the selected node (now none: the guide has no nodes)")
                                : QStringLiteral("the selected node (now node %1 of %2)").arg(indexOfSelectedNode + 1).arg(point3DPositionArray.size()));
    indexOfSelectedDrillSleeve =
        std::max<qint32>(0, unarchiver.decodeInt32ForKey(QStringLiteral("indexOfSelectedDrillSleeve")));
    substractAntagonist = unarchiver.decodeBoolForKey(QStringLiteral("substractAntagonist"));
    stored("smoothAntagonist", MXNumberRange{0.0, 1.0}, "the smoothing of the antagonist", [this](float v) { smoothAntagonist = v; }, 0.0f);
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

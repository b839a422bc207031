#pragma once
// The settings of one guide node: the band width, the axial offset relative to the guide's, the
// wall thickness and the vestibular and lingual offsets of the band at that node (mm). The guide
// keeps one element per node, in the node order; the element has no limits of its own (the guide
// clamps what it copies into it).
//
// Archive (record class "MXDrillGuideElement"): "width", "axialOffset", "thickness", "vestOffset",
// "lingOffset" (floats), in this order; a missing key reads as 0.
#include <memory>

#include "platform/KeyedArchive.h"

namespace mx {

template <class R>
class RecordFields;

class MXDrillGuideElement : public platform::ArchivableRecord {
public:
    MXDrillGuideElement() = default;  // all zero
    // The node's settings; both offsets 0.
    MXDrillGuideElement(float width, float axialOffset, float thickness);

    std::shared_ptr<MXDrillGuideElement> copy() const;

    float width = 0.0f;
    float axialOffset = 0.0f;
    float thickness = 0.0f;
    float vestOffset = 0.0f;
    float lingOffset = 0.0f;

    static QString className() { return QStringLiteral("MXDrillGuideElement"); }
    QString archiveClassName() const override { return className(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;
    // The fields, declared once (plugin/plan/RecordFields.h): the copy and the archive's encoding
    // and decoding are derived from them.
    static const RecordFields<MXDrillGuideElement>& fields();
};

using MXDrillGuideElementPtr = std::shared_ptr<MXDrillGuideElement>;

}  // namespace mx

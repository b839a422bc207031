#pragma once
// The mark of one section's implant on the panoramic view: the mark region (its comment is
// "Implant-TSP:" followed by the section key), its label region and the implant's mesio-distal
// angle as drawn there.
//
// The principal class keeps these records by section key while the marks are on the panoramic
// view. They are not stored with the plan: the marks are rebuilt from the section records when a
// plan is restored. The record can still be archived (record class "CPRViewData"). Used on the main
// thread.
#include <QString>

#include <memory>

#include "host/records/ROI.h"
#include "platform/KeyedArchive.h"
#include "plugin/core/MXConstants.h"  // MXROICommentCPRViewImplantTitle, the mark's comment prefix

namespace mx {

class CPRViewData;
template <class R>
class RecordFields;
using CPRViewDataPtr = std::shared_ptr<CPRViewData>;

class CPRViewData : public platform::ArchivableRecord {
public:
    // An empty record (no regions, angle 0): the instance that decoding fills.
    CPRViewData();
    // The record of the mark `markROI`; no label, angle 0.
    explicit CPRViewData(ROIPtr markROI);
    ~CPRViewData() override;

    // True when the mark's comment contains "Implant-TSP:" (false without a mark).
    bool containsImplant() const;

    const ROIPtr& markROI() const { return markROI_; }
    void setMarkROI(ROIPtr roi) { markROI_ = std::move(roi); }
    const ROIPtr& textROI() const { return textROI_; }
    void setTextROI(ROIPtr roi) { textROI_ = std::move(roi); }
    // Mesio-distal angle in degrees.
    float implantMDAngle() const { return implantMDAngle_; }
    void setImplantMDAngle(float angle) { implantMDAngle_ = angle; }

    // ---- Keyed archiving ----
    // Writes "markROI", "textROI" and "implantMDAngle" in this order and reads them back; a value
    // of the wrong type reads as none / 0.
    static QString archiveName() { return QStringLiteral("CPRViewData"); }
    QString archiveClassName() const override { return archiveName(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;
    // The archived fields, declared once (plugin/plan/RecordFields.h).
    static const RecordFields<CPRViewData>& fields();

private:
    ROIPtr markROI_;
    ROIPtr textROI_;
    float implantMDAngle_ = 0.0f;
};

}  // namespace mx

#include "plugin/plan/CPRViewData.h"

namespace mx {

namespace {

const platform::RecordClassRegistration<CPRViewData> registration(CPRViewData::archiveName());

namespace keys {
const QString markROI = QStringLiteral("markROI");
const QString textROI = QStringLiteral("textROI");
const QString implantMDAngle = QStringLiteral("implantMDAngle");
}  // namespace keys

}  // namespace

CPRViewData::CPRViewData() = default;

CPRViewData::CPRViewData(ROIPtr markROI) : markROI_(std::move(markROI)) {}

CPRViewData::~CPRViewData() = default;

bool CPRViewData::containsImplant() const {
    return markROI_ && markROI_->comments().contains(QLatin1String(MXROICommentCPRViewImplantTitle));
}

void CPRViewData::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeRecord(markROI_.get(), keys::markROI);
    archiver.encodeRecord(textROI_.get(), keys::textROI);
    archiver.encodeFloat(implantMDAngle_, keys::implantMDAngle);
}

void CPRViewData::decode(const platform::KeyedUnarchiver& unarchiver) {
    markROI_ = unarchiver.decodeRecordForKey<ROI>(keys::markROI);
    textROI_ = unarchiver.decodeRecordForKey<ROI>(keys::textROI);
    implantMDAngle_ = unarchiver.decodeFloatForKey(keys::implantMDAngle);
}

}  // namespace mx

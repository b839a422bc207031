/*
 * Saving and loading both go through one static field table, so their keys cannot drift apart,
 * while a namespace-level constant registers the class under its archive name during static
 * initialisation.
 */
#include "plugin/plan/CPRViewData.h"

#include "plugin/plan/RecordFields.h"

namespace mx {

namespace {

const platform::RecordClassRegistration<CPRViewData> registration(CPRViewData::archiveName());

}  // namespace

CPRViewData::CPRViewData() = default;

CPRViewData::CPRViewData(ROIPtr markROI) : markROI_(std::move(markROI)) {}

CPRViewData::~CPRViewData() = default;

bool CPRViewData::containsImplant() const {
    // The null test must come first, as a default-constructed record has no mark; the title
    // matches anywhere in the comment, not only at its start.
    return markROI_ && markROI_->comments().contains(QLatin1String(MXROICommentCPRViewImplantTitle));
}

const RecordFields<CPRViewData>& CPRViewData::fields() {
    using C = CPRViewData;
    static const RecordField<C> rows[] = {
        field<&C::markROI_>("markROI"),
        field<&C::textROI_>("textROI"),
        field<&C::implantMDAngle_>("implantMDAngle"),
    };
    static const RecordFields<C> table(rows);
    return table;
}

void CPRViewData::encode(platform::KeyedArchiver& archiver) const { fields().encode(*this, archiver); }

void CPRViewData::decode(const platform::KeyedUnarchiver& unarchiver) { fields().decode(*this, unarchiver); }

}  // namespace mx

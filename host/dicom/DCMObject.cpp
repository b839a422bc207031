/*
 * Makes new study and series identifiers through one helper, which hands DCMTK's generator the
 * root for the kind asked.
 */
#include "host/dicom/DCMObject.h"

#include <dcmtk/dcmdata/dcuid.h>

namespace {

QString generate(const char* root) {
    char uid[100] = {};
    dcmGenerateUniqueIdentifier(uid, root);
    return QString::fromLatin1(uid);
}

}  // namespace

QString DCMObject::newStudyInstanceUID() { return generate(SITE_STUDY_UID_ROOT); }

QString DCMObject::newSeriesInstanceUID() { return generate(SITE_SERIES_UID_ROOT); }

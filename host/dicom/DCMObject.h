#pragma once
// DICOM object services the plug-in asks the host for: new unique identifiers.
#include <QString>

class DCMObject {
public:
    // A new, globally unique Study Instance UID (DCMTK's study root); thread-safe.
    static QString newStudyInstanceUID();
    // A new, globally unique Series Instance UID (DCMTK's series root); thread-safe.
    static QString newSeriesInstanceUID();
};

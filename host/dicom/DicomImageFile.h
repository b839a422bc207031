#pragma once
// The file record of one image of a series: where the image file is and who it belongs to. The
// viewers keep one record per slice, parallel to their slice list (their fileList).
#include <QDate>
#include <QString>
#include <QVariant>

class DicomImageFile {
public:
    QString path;               // absolute path of the file
    QString uniqueFilename;     // stable name of the image, safe inside a file name (see below)
    QString sopInstanceUID;
    QString seriesInstanceUID;
    QString studyInstanceUID;
    QString patientName;        // as stored in the file (DICOM person name, "Family^Given")
    QString patientID;
    QDate studyDate;            // invalid when the file has none

    // The value of a field by its key: "path", "uniqueFilename", "sopInstanceUID",
    // "seriesInstanceUID", "studyInstanceUID", "patientName", "patientID", "studyDate" (a QDate).
    // An unknown key gives an invalid QVariant.
    QVariant valueForKey(const QString& key) const;

    // The unique file name of an image: its SOP Instance UID when it has one (characters other
    // than letters, digits, '.' and '-' replaced by '_'), else "SHA1-" and the hexadecimal SHA-1
    // of the file's bytes. Both stay the same when the file is copied or moved, so the name
    // identifies the image wherever the database keeps it.
    static QString makeUniqueFilename(const QString& sopInstanceUID, const QString& path);
};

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

    // The unique file name of an image: its SOP Instance UID when it has one. A UID with other
    // characters than letters, digits, '.' and '-', or starting with '.', has them replaced by '_'
    // and "-" plus 16 hexadecimal digits of the SHA-1 of the UID appended, so that two UIDs never
    // share a name and no name is hidden, "." or "..". Without a UID: "SHA1-" and the hexadecimal
    // SHA-1 of the file's bytes. Both stay the same when the file is copied or moved, so the name
    // identifies the image wherever the database keeps it.
    static QString makeUniqueFilename(const QString& sopInstanceUID, const QString& path);
};

/*
 * Answers an image record's fields by key and builds the stable name that identifies an image. The
 * name comes from the SOP Instance UID alone when there is one; only without it is the file itself
 * opened and hashed.
 */
#include "host/dicom/DicomImageFile.h"

#include <QCryptographicHash>
#include <QFile>

QVariant DicomImageFile::valueForKey(const QString& key) const {
    if (key == QLatin1String("uniqueFilename")) return uniqueFilename;
    if (key == QLatin1String("path")) return path;
    if (key == QLatin1String("sopInstanceUID")) return sopInstanceUID;
    if (key == QLatin1String("seriesInstanceUID")) return seriesInstanceUID;
    if (key == QLatin1String("studyInstanceUID")) return studyInstanceUID;
    if (key == QLatin1String("patientName")) return patientName;
    if (key == QLatin1String("patientID")) return patientID;
    if (key == QLatin1String("studyDate")) return studyDate;
    return {};
}

QString DicomImageFile::makeUniqueFilename(const QString& sopInstanceUID, const QString& path) {
    const QString uid = sopInstanceUID.trimmed();
    // A UID of nothing but blanks counts as none.
    if (!uid.isEmpty()) {
        QString name;
        // The 17 extra characters are the '-' and the 16 hash digits of a changed UID.
        name.reserve(uid.size() + 17);
        bool replaced = false;
        for (QChar c : uid) {
            const bool safe = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                              (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                              (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('.') ||
                              c == QLatin1Char('-');
            name.append(safe ? c : QLatin1Char('_'));
            // For example, "1.2/3" turns into "1.2_3" and gets a hash, while "1.2.3" stays as it
            // is.
            replaced = replaced || !safe;
        }
        if (name.startsWith(QLatin1Char('.'))) {  // no hidden file, never "." or ".."
            name[0] = QLatin1Char('_');
            replaced = true;
        }
        // Names kept as they are hold no '_'; a replaced one does, and its hash keeps it apart from
        // every other identifier that turns into the same characters.
        if (replaced)
            name += QLatin1Char('-') +
                    QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        return name;
    }
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // When the file cannot be opened, its path is hashed instead, so that name does depend on
    // where the file is.
    if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
    else hash.addData(path.toUtf8());
    return QStringLiteral("SHA1-") + QString::fromLatin1(hash.result().toHex());
}

/*
 * Carries out a dcmodify-style argument list on DICOM files through DCMTK. The public call first
 * has the whole list parsed into a plan, then hands that same plan to each file in turn. For a
 * file, the data set is loaded into memory, edited there, written to a temporary file and renamed
 * over the original, so an error at any step before the rename leaves the file at its path as it
 * was. Nothing carries over from one file to the next but the plan, which is read-only by then,
 * and the overall result.
 */
#include "host/dicom/XMLController.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>
#include <vector>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpath.h>
#include <dcmtk/dcmdata/dcuid.h>

#include "platform/QtLog.h"

namespace {

// Insert and Modify run through the same code in applyEdits; they differ only in whether a missing
// path may be created.
enum class Op { Insert, Modify, Erase, NewInstanceUID };

struct Edit {
    Op op;
    QString path;   // tag path (insert, modify, erase)
    QString value;  // insert, modify
    bool hasValue = false;
};

// Filled completely by parseArguments before the first file is opened, so an option holds for
// every file wherever it stands: "-nb" after the file names still turns off all backups.
struct Plan {
    std::vector<Edit> edits;
    QStringList files;
    bool backup = true;
};

void report(const QString& message) { platform::logError(QStringLiteral("dcmodify : %1").arg(message)); }

// True for empty text too. ASCII text has the same bytes in all three encodings, which is why
// applyEdits needs no character set for it.
bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// For "é" this gives the bytes C3 A9 in UTF-8, E9 in ISO Latin 1 and a single '?' in ASCII.
QByteArray encode(const QString& text, StringEncoding encoding) {
    switch (encoding) {
        case StringEncoding::UTF8: return text.toUtf8();
        case StringEncoding::ISOLatin1: return text.toLatin1();  // missing characters become '?'
        case StringEncoding::ASCII: {
            QByteArray bytes;
            bytes.reserve(text.size());
            for (QChar c : text) bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
            return bytes;
        }
    }
    return text.toLatin1();
}

// The defined term of Specific Character Set for an encoding (empty for the default repertoire).
QString termFor(StringEncoding encoding) {
    switch (encoding) {
        case StringEncoding::UTF8: return QStringLiteral("ISO_IR 192");
        case StringEncoding::ISOLatin1: return QStringLiteral("ISO_IR 100");
        // With an empty term applyEdits declares nothing: the text has already been reduced to
        // ASCII.
        case StringEncoding::ASCII: return {};
    }
    return {};
}

// Value representations whose text follows Specific Character Set.
bool followsCharacterSet(DcmEVR vr) {
    switch (vr) {
        case EVR_SH: case EVR_LO: case EVR_ST: case EVR_LT: case EVR_UT: case EVR_PN: case EVR_UC: return true;
        default: return false;
    }
}

// A missing attribute and an empty one both give an empty string, so callers treat the two alike
// as "none declared".
QString declaredCharacterSet(DcmItem* item) {
    OFString value;
    if (item->findAndGetOFString(DCM_SpecificCharacterSet, value, 0).bad()) return {};
    return QString::fromLatin1(value.c_str()).trimmed();
}

// Works in two passes: the first sorts the arguments into edits and files, the second tries out
// the tag paths. On false the problem has been reported and the plan may be half filled, so it
// must not be used.
bool parseArguments(const QStringList& arguments, Plan& plan) {
    if (arguments.isEmpty() || arguments.first() != QLatin1String("dcmodify")) {
        report(QStringLiteral("the argument list must start with \"dcmodify\"; nothing was changed"));
        return false;
    }
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("-nb") || a == QLatin1String("--no-backup")) {
            plan.backup = false;
        } else if (a == QLatin1String("-gin") || a == QLatin1String("--gen-inst-uid")) {
            plan.edits.push_back({Op::NewInstanceUID, {}, {}, false});
        } else if (a == QLatin1String("-i") || a == QLatin1String("--insert") || a == QLatin1String("-m") ||
                   a == QLatin1String("--modify") || a == QLatin1String("-e") || a == QLatin1String("--erase")) {
            if (i + 1 >= arguments.size()) {
                report(QStringLiteral("option %1 needs a value; nothing was changed").arg(a));
                return false;
            }
            // The increment takes the operand out of the loop, which would otherwise read it as a
            // file name. The operand is accepted as it stands, even if it begins with a dash.
            const QString operand = arguments[++i];
            const bool erase = a == QLatin1String("-e") || a == QLatin1String("--erase");
            Edit edit{erase ? Op::Erase
                            : (a == QLatin1String("-i") || a == QLatin1String("--insert")) ? Op::Insert : Op::Modify,
                      operand, {}, false};
            // Only the first '=' splits, so a value may contain more of them:
            // "PatientComments=a=b" gives the path "PatientComments" and the value "a=b".
            // "PatientName=" is valid and gives an empty value. Spaces are trimmed from the path
            // but kept in the value.
            const int eq = operand.indexOf(QLatin1Char('='));
            if (!erase) {
                if (eq < 0) {
                    report(QStringLiteral("option %1 needs \"tag-path=value\", not \"%2\"; nothing was changed").arg(a, operand));
                    return false;
                }
                edit.path = operand.left(eq).trimmed();
                edit.value = operand.mid(eq + 1);
                edit.hasValue = true;
            } else {
                edit.path = operand.trimmed();
            }
            plan.edits.push_back(edit);
        } else if (a.startsWith(QLatin1Char('-'))) {
            report(QStringLiteral("unknown option %1; nothing was changed").arg(a));
            return false;
        } else {
            plan.files << a;
        }
    }
    // Every tag path must make sense before a file is touched: try each on an empty data set.
    for (const Edit& edit : plan.edits) {
        // This edit has no path, and the empty path would be refused below.
        if (edit.op == Op::NewInstanceUID) continue;
        DcmDataset scratch;
        DcmPathProcessor proc;
        const OFCondition ok = proc.findOrCreatePath(&scratch, edit.path.toLatin1().constData(), OFTrue);
        if (edit.path.isEmpty() || !isAscii(edit.path) || ok.bad()) {
            report(QStringLiteral("bad tag path \"%1\" (%2); nothing was changed").arg(edit.path, QString::fromLatin1(ok.text())));
            return false;
        }
        OFList<DcmPath*> results;
        proc.getResults(results);
        // Insert and modify write a value, so the path must end at a leaf element, not a sequence
        // or item. Erase has no such limit: "ReferencedSeriesSequence" alone is accepted with -e
        // but refused with -i.
        if (edit.op != Op::Erase)
            for (DcmPath* p : results)
                if (!p->back() || !p->back()->m_obj || !p->back()->m_obj->isLeaf()) {
                    report(QStringLiteral("tag path \"%1\" does not name an attribute with a value; nothing was changed").arg(edit.path));
                    return false;
                }
    }
    if (plan.files.isEmpty()) {
        report(QStringLiteral("no file given"));
        return false;
    }
    return true;
}

// Applies the edits to one data set; false with `error` at the first edit that fails.
bool applyEdits(DcmDataset* data, const Plan& plan, StringEncoding encoding, QString& error) {
    // Collected during the loop and written only after the last edit.
    QString declare;  // character set the written text needs declared
    for (const Edit& edit : plan.edits) {
        const QByteArray path = edit.path.toLatin1();
        switch (edit.op) {
            case Op::NewInstanceUID: {
                // Generated here and not in the plan, because all files share the plan and each
                // needs a UID of its own. A DICOM UID has at most 64 characters, so the buffer
                // leaves room for the terminator.
                char uid[100] = {};
                dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT);
                if (data->putAndInsertString(DCM_SOPInstanceUID, uid).bad()) {
                    error = QStringLiteral("cannot set a new SOP Instance UID");
                    return false;
                }
                break;
            }
            case Op::Erase: {
                DcmPathProcessor proc;
                Uint32 deleted = 0;
                const OFCondition status = proc.findOrDeletePath(data, path.constData(), deleted);
                // Deleting nothing counts as a failure as well, so erasing an absent attribute
                // makes the whole file fail. Edits already applied are lost with the data set in
                // memory.
                if (status.bad() || deleted == 0) {
                    error = QStringLiteral("cannot erase %1 (%2)").arg(edit.path, QString::fromLatin1(status.text()));
                    return false;
                }
                break;
            }
            case Op::Insert:
            case Op::Modify: {
                DcmPathProcessor proc;
                // The last argument allows creation. Insert builds missing attributes along the
                // path, while modify fails if the path is not there.
                const OFCondition status = proc.findOrCreatePath(data, path.constData(), edit.op == Op::Insert);
                if (status.bad()) {
                    error = QStringLiteral("cannot %1 %2 (%3)")
                                .arg(edit.op == Op::Insert ? QStringLiteral("insert") : QStringLiteral("modify"), edit.path,
                                     QString::fromLatin1(status.text()));
                    return false;
                }
                OFList<DcmPath*> results;
                proc.getResults(results);
                for (DcmPath* p : results) {
                    DcmObject* target = p->back() ? p->back()->m_obj : nullptr;
                    // The check in parseArguments ran on an empty data set; here the object comes
                    // from the file itself, and the cast below holds only for a leaf.
                    if (!target || !target->isLeaf()) {
                        error = QStringLiteral("%1 does not name an attribute with a value").arg(edit.path);
                        return false;
                    }
                    auto* element = static_cast<DcmElement*>(target);
                    QByteArray bytes;
                    if (isAscii(edit.value) || !followsCharacterSet(element->ident())) {
                        bytes = encode(edit.value, encoding);
                    } else {
                        // Read again for each value, so an earlier edit in the list that sets
                        // Specific Character Set governs the text after it. For "Müller", a file
                        // declaring ISO_IR 100 gets FC for the "ü" and one declaring ISO_IR 192
                        // gets C3 BC, whatever encoding the caller passed.
                        const QString declared = declaredCharacterSet(data).section(QLatin1Char('\\'), 0, 0).trimmed();
                        if (declared.isEmpty()) {
                            bytes = encode(edit.value, encoding);
                            declare = termFor(encoding);
                        } else if (declared == QLatin1String("ISO_IR 100")) {
                            bytes = encode(edit.value, StringEncoding::ISOLatin1);
                        } else if (declared == QLatin1String("ISO_IR 192")) {
                            bytes = encode(edit.value, StringEncoding::UTF8);
                        } else {
                            error = QStringLiteral("the file's character set \"%1\" cannot take the text of %2")
                                        .arg(declared, edit.path);
                            return false;
                        }
                    }
                    // The string is set as a whole, so a backslash in it separates the values of a
                    // multi-valued attribute.
                    const OFCondition put = element->putOFStringArray(OFString(bytes.constData(), size_t(bytes.size())));
                    if (put.bad()) {
                        error = QStringLiteral("cannot set %1 (%2)").arg(edit.path, QString::fromLatin1(put.text()));
                        return false;
                    }
                }
                break;
            }
        }
    }
    // The second test keeps a character set that an edit has put in since the text was written.
    // "Müller" given as UTF-8 to a file without a declaration ends here with "ISO_IR 192".
    if (!declare.isEmpty() && declaredCharacterSet(data).isEmpty() &&
        data->putAndInsertString(DCM_SpecificCharacterSet, declare.toLatin1().constData()).bad()) {
        error = QStringLiteral("cannot declare the character set %1").arg(declare);
        return false;
    }
    return true;
}

bool modifyFile(const QString& path, const Plan& plan, StringEncoding encoding) {
    if (!QFileInfo(path).isFile()) {
        report(QStringLiteral("%1: no such file").arg(path));
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    DcmFileFormat file;
    OFCondition status = file.loadFile(name.constData());
    // DCMTK may leave large values on disk until they are used. Loading them now makes an
    // unreadable value fail before anything is written, and frees the save from depending on the
    // original file.
    if (status.good()) status = file.loadAllDataIntoMemory();
    if (status.bad()) {
        report(QStringLiteral("%1: cannot read it as DICOM (%2); left unchanged").arg(path, QString::fromLatin1(status.text())));
        return false;
    }
    QString error;
    if (!applyEdits(file.getDataset(), plan, encoding, error)) {
        report(QStringLiteral("%1: %2; left unchanged").arg(path, error));
        return false;
    }
    // Comes after the edits, so a file whose edits fail keeps the backup it already had.
    if (plan.backup) {
        const QString backup = path + QStringLiteral(".bak");
        // QFile::copy does not overwrite, so an older backup has to go first. The new one holds
        // the file as it was just before this call.
        QFile::remove(backup);
        if (!QFile::copy(path, backup)) {
            report(QStringLiteral("%1: cannot keep a backup; left unchanged").arg(path));
            return false;
        }
    }
    // Lies in the same folder because a rename cannot cross file systems; the random UUID keeps
    // the name from meeting an existing file.
    const QString temporary = path + QStringLiteral(".mx-") + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // The meta header takes the data set's (possibly new) SOP Instance UID.
    status = file.saveFile(temporaryName.constData(), EXS_Unknown, EET_UndefinedLength, EGL_recalcGL, EPD_noChange, 0, 0,
                           EWM_updateMeta);
    // EXS_Unknown above asks for the transfer syntax the data set already has. A failed save may
    // leave a partial file, hence the removal.
    if (status.bad()) {
        QFile::remove(temporary);
        report(QStringLiteral("%1: cannot write the changed file (%2); left unchanged").arg(path, QString::fromLatin1(status.text())));
        return false;
    }
    // Must precede the rename, after which the original's permissions can no longer be read from
    // this path.
    QFile(temporary).setPermissions(QFileInfo(path).permissions());
    // QFile::rename refuses an existing target, whereas std::rename on POSIX systems replaces it
    // in one step, so a reader finds either the old file or the new one.
    if (std::rename(temporaryName.constData(), name.constData()) != 0) {
        QFile::remove(temporary);
        report(QStringLiteral("%1: cannot replace the file; left unchanged").arg(path));
        return false;
    }
    return true;
}

}  // namespace

// A bad argument list ends the call before any file is opened. After that a failing file does not
// stop the rest, so false can also mean that some files were changed; the error lines name those
// that were not.
bool XMLController::modifyDicom(const QStringList& arguments, StringEncoding encoding) {
    Plan plan;
    if (!parseArguments(arguments, plan)) return false;
    bool allChanged = true;
    for (const QString& path : plan.files)
        if (!modifyFile(path, plan, encoding)) allChanged = false;
    return allChanged;
}

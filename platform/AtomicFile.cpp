#include "platform/AtomicFile.h"

#include <QFile>
#include <QSaveFile>

#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile file(path);
    auto fail = [&](const QString& why) {
        file.cancelWriting();
        if (error) *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (file.write(data) != data.size()) return fail(file.errorString());
    // QSaveFile::commit() does not notice a failure of the final buffer flush and would then put a
    // cut-short file in place of the old one: flush and sync explicitly and check both.
    if (!file.flush()) return fail(file.errorString());
    if (::fsync(file.handle()) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    if (error) error->clear();
    return true;
}

bool writeFilesThroughTemporaryFolder(const QStringList& paths, const TemporaryFilesWriter& write, QString* error) {
    std::vector<std::string> names;
    for (const QString& path : paths) names.push_back(QFile::encodeName(path).toStdString());
    FileReplacement replacement(std::move(names));
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!replacement.isReady()) return fail(QString::fromLocal8Bit(replacement.error().c_str()));
    QStringList temporary;
    for (qsizetype i = 0; i < paths.size(); ++i)
        temporary << QFile::decodeName(QByteArray::fromStdString(replacement.temporaryPath(std::size_t(i))));
    QString why;
    if (!write || !write(temporary, &why)) return fail(why.isEmpty() ? QStringLiteral("the file could not be written") : why);
    if (!replacement.commit()) return fail(QString::fromLocal8Bit(replacement.error().c_str()));
    if (error) error->clear();
    return true;
}

}  // namespace platform

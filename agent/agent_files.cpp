/*
 * Wraps file access for the agent with QString paths and optional results. Writing ends in
 * writeOwnFile, which fixes the mode at 0600, and reading ends in readBytes, where the caller's
 * size limit and link policy decide what is accepted. Failures come back as values, with a reason
 * where the signature has room for one.
 */
#include "agent_files.h"

#include "vesko_core/plain_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vesko::agent {

bool ensurePrivateDirectory(const QString& path, QString* error) {
    const QByteArray encoded = QFile::encodeName(path);
    if (!QDir().mkpath(path)) {
        if (error != nullptr) {
            *error =
                QStringLiteral("it can't be created (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        return false;
    }
    // The mask 07777 takes in the setuid, setgid and sticky bits too, so a mode of 02700 does not
    // pass as 0700 and goes on to chmod.
    struct stat status {};
    // Already private: nothing to change, which also lets a read-only file system pass.
    if (::stat(encoded.constData(), &status) == 0 && (status.st_mode & 07777) == 0700) {
        return true;
    }
    if (::chmod(encoded.constData(), 0700) != 0) {
        if (error != nullptr) {
            *error = QStringLiteral("its mode can't be set to 700 (%1)")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        return false;
    }
    return true;
}

std::optional<std::string> writeOwnFile(const QString& path, std::string_view bytes) {
    return writeFileAtomically(QFile::encodeName(path).toStdString(), bytes, 0600);
}

std::optional<std::string> writeJsonAtomically(const QString& path, const Json& value) {
    return writeOwnFile(path, value.dump(2) + "\n");
}

namespace {

std::optional<QByteArray> readBytes(const QString& path, qint64 maximumBytes, LinkPolicy links) {
    // Qualified because this namespace has its own readPlainFile with other parameters.
    FileRead read = vesko::readPlainFile(QFile::encodeName(path).toStdString(),
                                         static_cast<std::size_t>(maximumBytes), links);
    if (!read.bytes) {
        return std::nullopt;
    }
    return QByteArray::fromStdString(*read.bytes);
}

} // namespace

std::optional<QByteArray> readFileBytes(const QString& path) {
    return readBytes(path, maximumOwnFileBytes, LinkPolicy::follow);
}

std::optional<QByteArray> readPlainFile(const QString& path, qint64 maximumBytes) {
    return readBytes(path, maximumBytes, LinkPolicy::refuse);
}

DirectoryCheck checkDirectory(const QString& path) {
    struct stat status {};
    // lstat looks at the entry itself, so a link is seen as a link. Any failure counts as missing,
    // for example a parent directory that may not be searched.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return DirectoryCheck::missing;
    }
    if (S_ISLNK(status.st_mode)) {
        return DirectoryCheck::link;
    }
    return S_ISDIR(status.st_mode) ? DirectoryCheck::real : DirectoryCheck::notADirectory;
}

std::optional<Json> parseJson(const QByteArray& bytes, QString* error) {
    try {
        // The qualified name reaches the core parser, which throws; this function turns its
        // JsonError into an empty result.
        return vesko::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const JsonError& failure) {
        if (error != nullptr) {
            *error = QString::fromUtf8(failure.what());
        }
        return std::nullopt;
    }
}

QString setAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString target = path + QStringLiteral(".bad-") + stamp;
    // QFile::rename does not overwrite, so a file set aside earlier under the same stamp is kept
    // and the call fails instead.
    return QFile::rename(path, target) ? target : QString();
}

} // namespace vesko::agent

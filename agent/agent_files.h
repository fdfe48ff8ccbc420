#pragma once

#include "vesko_core/json.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace vesko::agent {

// Creates the directory with its parents if needed and makes it reachable by the user alone; on failure,
// `error` says which of the two failed and why.
bool ensurePrivateDirectory(const QString& path, QString* error = nullptr);

// Replaces the file with `bytes` through writeFileAtomically: readable by the user alone, and refused when
// the file is a symbolic link. Why it failed, or none.
std::optional<std::string> writeOwnFile(const QString& path, std::string_view bytes);
// writeOwnFile with `value`, indented.
std::optional<std::string> writeJsonAtomically(const QString& path, const Json& value);

// The agent's own files are read whole up to this size, far above any real state or rule list.
inline constexpr qint64 maximumOwnFileBytes = 64 * 1024 * 1024;

// The bytes of one of the agent's own files, a regular file (or a link to one) of at most
// `maximumOwnFileBytes`; none when it is missing, cannot be read, or is something else, such as a FIFO,
// which the agent does not wait on.
std::optional<QByteArray> readFileBytes(const QString& path);

// The bytes of a regular file that is not a symbolic link and holds at most `maximumBytes`; none
// otherwise. For folders that others can write, where a link could point the agent at any file.
std::optional<QByteArray> readPlainFile(const QString& path, qint64 maximumBytes);

// What is at `path`, without following a symbolic link there.
enum class DirectoryCheck { real, missing, link, notADirectory };
DirectoryCheck checkDirectory(const QString& path);

// Parses JSON strictly (UTF-8 and the depth limit included); none, with the reason in `error`, for
// anything malformed.
std::optional<Json> parseJson(const QByteArray& bytes, QString* error = nullptr);

// Moves a damaged file out of the way, beside the original, and returns its new path (empty on failure).
QString setAside(const QString& path);

} // namespace vesko::agent

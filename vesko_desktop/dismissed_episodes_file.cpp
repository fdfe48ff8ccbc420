/*
 * Loads and saves the set of dismissed episode names as a JSON array of strings. Reading treats
 * each failure as an empty set, so callers need no error handling, while writing replaces the
 * whole list and reports success as a bool. Neither method keeps the set; the object holds just
 * the path.
 */
#include "dismissed_episodes_file.h"

#include "vesko_core/json.h"
#include "vesko_core/plain_file.h"
#include "vesko_desktop/platform/save_file.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace vesko {

namespace {

// A handful of browsers with an episode each; a file far larger than that is not this one.
constexpr std::size_t kMaximumBytes = 64 * 1024;

} // namespace

DismissedEpisodesFile::DismissedEpisodesFile(QString path)
    : m_path(std::move(path)) {}

std::set<QString> DismissedEpisodesFile::read() const {
    std::set<QString> episodes;
    if (!QFileInfo::exists(m_path)) {
        return episodes;
    }
    const FileRead content =
        readPlainFile(QFile::encodeName(m_path).toStdString(), kMaximumBytes, LinkPolicy::follow);
    if (!content.bytes) {
        qWarning().noquote() << "Could not read the dismissed browser notices:"
                             << QString::fromStdString(content.error);
        return episodes;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is not an array
    // and so takes the warning path below.
    const Json document = Json::parse(*content.bytes, nullptr, false);
    if (!document.is_array()) {
        qWarning().noquote() << "The dismissed browser notices are not a list; none are remembered.";
        return episodes;
    }
    for (const Json& entry : document) {
        if (entry.is_string()) {
            episodes.insert(QString::fromStdString(entry.get<std::string>()));
        }
    }
    return episodes;
}

bool DismissedEpisodesFile::write(const std::set<QString>& episodes) const {
    Json document = Json::array();
    // The set iterates in sorted order without duplicates, so equal sets give the same file text.
    for (const QString& episode : episodes) {
        document.push_back(episode.toStdString());
    }
    if (const auto error = saveFileAtomically(m_path, document.dump(), 0644)) {
        qWarning().noquote() << "Could not save the dismissed browser notices:" << *error;
        return false;
    }
    return true;
}

} // namespace vesko

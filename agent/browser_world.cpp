/*
 * Serves the browsers' state from one JSON file and writes closings back into it. Notices about
 * the file and its folder pass through a zero-interval timer into changed(); a following
 * browsers() call parses the file again when its bytes differ from those last read or written.
 * While the file is unusable it gives no answer, but the last good list stays in memory for
 * close() to work on.
 */
#include "browser_world.h"

#include "agent_files.h"

#include <QFile>
#include <QFileInfo>

namespace vesko::agent {

SimulatedBrowserWorld::SimulatedBrowserWorld(QString path, QObject* parent)
    : BrowserWorld(parent)
    , m_path(std::move(path)) {
    // Several notices in one pass of the event loop, such as one for the folder and one for the
    // file, end in a single changed().
    m_check.setSingleShot(true);
    m_check.setInterval(0);
    connect(&m_check, &QTimer::timeout, this, &SimulatedBrowserWorld::directoryChanged);
    const auto scheduleCheck = [this] {
        if (!m_check.isActive()) {
            m_check.start();
        }
    };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, scheduleCheck);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, scheduleCheck);
}

void SimulatedBrowserWorld::start() {
    // The folder is watched as well, because the watch on the file is lost when the file is
    // deleted or replaced.
    m_watcher.addPath(QFileInfo(m_path).absolutePath());
    if (QFile::exists(m_path)) {
        m_watcher.addPath(m_path);
    }
}

void SimulatedBrowserWorld::stop() {
    m_check.stop();
    m_watcher.disconnect(this);
}

void SimulatedBrowserWorld::directoryChanged() {
    if (QFile::exists(m_path) && !m_watcher.files().contains(m_path)) {
        m_watcher.addPath(m_path);
    }
    emit changed();
}

std::optional<std::vector<BrowserFacts>> SimulatedBrowserWorld::browsers() {
    const auto bytes = readFileBytes(m_path);
    // Without m_loaded, a file missing at the first call would equal the empty m_bytes, and the
    // default browsers would not be filled in.
    if (m_loaded && bytes == m_bytes) {
        return m_fileBad ? std::nullopt : std::optional(m_browsers);
    }
    m_loaded = true;
    m_bytes = bytes;
    if (!bytes) {
        m_browsers = defaultBrowsers();
        m_fileBad = false;
        return m_browsers;
    }
    QString problem;
    const auto document = parseJson(*bytes, &problem);
    try {
        if (!document) {
            throw BrowserFileError(problem.toStdString());
        }
        m_browsers = browsersFromJson(*document);
        m_fileBad = false;
        return m_browsers;
    } catch (const BrowserFileError& error) {
        qWarning("The browsers file %s is not usable (%s); the browsers stay as they were.",
                 qUtf8Printable(m_path), error.what());
        m_fileBad = true;
        return std::nullopt;
    }
}

void SimulatedBrowserWorld::close(const std::string& id) {
    for (BrowserFacts& browser : m_browsers) {
        if (browser.id == id) {
            browser.running = false;
        }
    }
    write();
}

void SimulatedBrowserWorld::write() {
    if (m_fileBad) {
        // Keep what someone wrote there before the agent's view replaces it.
        setAside(m_path);
        m_fileBad = false;
    }
    const std::string text = browsersToJson(m_browsers).dump(2) + "\n";
    if (const auto error = writeOwnFile(m_path, text)) {
        qWarning("Could not write %s: %s", qUtf8Printable(m_path), error->c_str());
    } else {
        // The notice caused by this write then finds equal bytes, and browsers() answers from
        // memory.
        m_bytes = QByteArray::fromStdString(text);
    }
}

} // namespace vesko::agent

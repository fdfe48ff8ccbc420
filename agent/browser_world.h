#pragma once

#include "browser_guard.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

namespace vesko::agent {

// Where the guard's browsers come from, and what closing and connecting one does.
class BrowserWorld : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts noticing changes; `changed` tells of them from then on.
    virtual void start() = 0;
    virtual void stop() = 0;
    // The browsers as they are now; none when the world can't say, and the last answer stands.
    virtual std::optional<std::vector<BrowserFacts>> browsers() = 0;
    // Ends the browser; from then on it is not reported running.
    virtual void close(const std::string& id) = 0;
    // Lets the installed, supported browsers start the native-messaging host. Throws MethodError.
    virtual void registerHosts() = 0;

signals:
    // browsers() may give something new.
    void changed();
};

// The world of the file `browsers.json` in the data directory, for development and the tests. Closing a
// browser rewrites the file; connecting changes nothing there.
class SimulatedBrowserWorld : public BrowserWorld {
    Q_OBJECT

public:
    explicit SimulatedBrowserWorld(QString path, QObject* parent = nullptr);

    void start() override;
    void stop() override;
    std::optional<std::vector<BrowserFacts>> browsers() override;
    void close(const std::string& id) override;
    void registerHosts() override {}

private:
    void write();
    void directoryChanged();

    QString m_path;
    std::vector<BrowserFacts> m_browsers;
    std::optional<QByteArray> m_bytes; // as last read or written; none while the file is missing
    bool m_loaded = false;
    bool m_fileBad = false;
    QFileSystemWatcher m_watcher;
    QTimer m_check;
};

} // namespace vesko::agent

#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <qcoro/qcorotask.h>

namespace vesko {

// The answer to a method call on a named channel between the host program and the library.
struct MethodResult {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    QVariant value;       // for success
    QString errorMessage; // for error

    static MethodResult success(QVariant value) { return {Kind::success, std::move(value), {}}; }
    static MethodResult error(QString message) { return {Kind::error, {}, std::move(message)}; }
    static MethodResult notImplemented() { return {}; }
};

// Named method channels: the host installs one handler per channel; the library invokes methods on
// them. A channel without a handler answers "not implemented", as does a handler for a method it lacks.
class MethodChannels {
public:
    using Handler = std::function<QCoro::Task<MethodResult>(QString method, QVariant arguments)>;

    void setHandler(const QString& channel, Handler handler);

    QCoro::Task<MethodResult> invoke(QString channel, QString method, QVariant arguments = {}) const;

private:
    QHash<QString, Handler> m_handlers;
};

} // namespace vesko

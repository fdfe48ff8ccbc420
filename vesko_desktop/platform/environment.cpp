/*
 * Reads process variables through Qt and offers the same lookup as a callable on UTF-8 strings,
 * keeping an unset variable apart from an empty one.
 */
#include "environment.h"

#include <QtGlobal>

namespace vesko {

EnvironmentLookup Environment::lookup() const {
    // The callable captures `this`, so the Environment must outlive it.
    return [this](std::string_view name) -> std::optional<std::string> {
        const auto found = value(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        if (!found) {
            return std::nullopt;
        }
        return found->toStdString();
    };
}

std::optional<QString> SystemEnvironment::value(const QString& name) const {
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData())) {
        return std::nullopt;
    }
    return qEnvironmentVariable(key.constData());
}

} // namespace vesko

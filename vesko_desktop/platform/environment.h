#pragma once

#include "vesko_core/paths.h"

#include <QString>
#include <optional>

namespace vesko {

// The process environment as the app sees it; tests hand the app a fixed one.
class Environment {
public:
    virtual ~Environment() = default;

    // The variable's value; nullopt when it is unset.
    virtual std::optional<QString> value(const QString& name) const = 0;

    // The same lookup in the form the core library takes.
    EnvironmentLookup lookup() const;
};

class SystemEnvironment final : public Environment {
public:
    std::optional<QString> value(const QString& name) const override;
};

} // namespace vesko

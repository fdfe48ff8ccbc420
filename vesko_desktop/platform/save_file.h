#pragma once

#include <QString>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace vesko {

// Creates the folders of `path` as needed, then replaces the file with `bytes` through
// writeFileAtomically, made with `mode` from its first moment. Returns why it failed, for the caller to
// log with its own words, or none.
std::optional<QString> saveFileAtomically(const QString& path, std::string_view bytes, mode_t mode);

} // namespace vesko

#pragma once

#include "vesko_core/type_error.h"

#include <string>

namespace vesko::testing {

// Runs `read` and returns the key of the type error it throws, or "(none)".
template <typename Read>
std::string typeErrorKey(Read&& read) {
    try {
        read();
    } catch (const TypeError& error) {
        return error.key();
    }
    return "(none)";
}

} // namespace vesko::testing

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace vesko {

// An enumeration's names, as written in JSON and files, in one table: the only place where each
// value's name is spelled. An unknown name reads as the fallback where a default is wanted.
//
//     inline constexpr EnumNames modeNames(Mode::filtered, {{Mode::feeds, "feeds"}, {Mode::filtered,
//     "filtered"}});
template <typename Enum, std::size_t N>
class EnumNames {
public:
    using Entry = std::pair<Enum, std::string_view>;

    constexpr EnumNames(Enum fallback, const Entry (&entries)[N])
        : m_fallback(fallback) {
        for (std::size_t i = 0; i < N; ++i) {
            m_entries[i] = entries[i];
        }
    }

    // The value of `name`; none for a name the table lacks.
    constexpr std::optional<Enum> parse(std::string_view name) const {
        for (const auto& [value, text] : m_entries) {
            if (text == name) {
                return value;
            }
        }
        return std::nullopt;
    }

    // The value of `name`; the fallback for a name the table lacks.
    constexpr Enum fromName(std::string_view name) const { return parse(name).value_or(m_fallback); }

    constexpr std::string_view name(Enum value) const {
        for (const auto& [entry, text] : m_entries) {
            if (entry == value) {
                return text;
            }
        }
        return value == m_fallback ? std::string_view() : name(m_fallback);
    }

private:
    std::array<Entry, N> m_entries{};
    Enum m_fallback;
};

} // namespace vesko

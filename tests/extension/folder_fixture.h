#pragma once

#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vesko::testing {

// A shared folder in a fresh temporary directory, with plain file helpers.
class SharedFolder {
public:
    std::filesystem::path path() const { return m_dir.path().toStdString(); }

    // Writes through a temporary file and a rename, as the agent does.
    void write(const std::string& name, const std::string& content) const {
        const auto target = path() / name;
        std::filesystem::create_directories(target.parent_path());
        const auto temporary = target.parent_path() / ("." + target.filename().string() + ".test.tmp");
        std::ofstream(temporary, std::ios::binary) << content;
        std::filesystem::rename(temporary, target);
    }

    std::optional<std::string> read(const std::string& name) const {
        std::ifstream file(path() / name, std::ios::binary);
        if (!file) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path() / name); }

    // Names of the entries of a subfolder, sorted; empty when it does not exist or is not a folder.
    std::vector<std::string> list(const std::string& name) const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path() / name, error)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    TempDataDir m_dir;
};

} // namespace vesko::testing

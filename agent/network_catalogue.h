#pragma once

#include "quillfern_filters/rules.h"
#include "vesko_core/json.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace vesko::agent {

// A catalogue document that is not of the documented shape.
class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The social networks the filters know, each with its distraction filters. The document form
// {"networks": [{"id", "name", "url", "status"?, "filters": [{"id", "name", "description", "level"}]}]}
// is both the optional catalogue file and, entry by entry, the state document's "networks".
class NetworkCatalogue {
public:
    static NetworkCatalogue builtIn();
    // Throws CatalogueError naming what is wrong.
    static NetworkCatalogue fromJson(const Json& document);

    // The networks in canonical form: every key present, in a fixed order.
    const Json& networks() const { return m_networks; }
    const std::vector<PlatformRules>& rules() const { return m_rules; }
    bool hasNetwork(std::string_view id) const;
    // Identifies the content, to tell whether a reload changed anything.
    std::string digest() const;

    bool operator==(const NetworkCatalogue& other) const { return m_networks == other.m_networks; }

private:
    NetworkCatalogue(Json networks, std::vector<PlatformRules> rules);

    Json m_networks;
    std::vector<PlatformRules> m_rules;
};

} // namespace vesko::agent

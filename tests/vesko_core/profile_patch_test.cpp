/*
 * Checks that a ProfilePatch holds the fields that were set on it and nothing more. Each case runs
 * a small function on a fresh patch and compares the resulting JSON with the expected object.
 * Leaving a field out, setting it to null and setting it to an empty container are three different
 * results, and the cases keep them apart.
 */
#include "vesko_core/profile_patch.h"

#include <functional>
#include <gtest/gtest.h>

namespace vesko {
namespace {

struct PatchCase {
    const char* name;
    // Takes the patch by reference and changes it in place; the setters can be chained, as the
    // cases do.
    std::function<void(ProfilePatch&)> build;
    Json expected;
};

void PrintTo(const PatchCase& value, std::ostream* out) {
    *out << value.name;
}

class ProfilePatchTest : public ::testing::TestWithParam<PatchCase> {};

TEST_P(ProfilePatchTest, HoldsExactlyTheFieldsSet) {
    ProfilePatch patch;
    GetParam().build(patch);
    EXPECT_EQ(patch.json(), GetParam().expected);
    // Emptiness is that of the top-level object. A patch with {"filters":{}} has one member and so
    // is not empty, although it names no filter.
    EXPECT_EQ(patch.empty(), GetParam().expected.empty());
}

// Passing nullopt writes an explicit null, for a filter as for the schedule. Filters are stored
// under network/filter, so a second call for the same pair overwrites the first, and filters()
// makes sure the object exists without clearing what it holds. Expected empty containers are
// spelled Json::array() and Json::object() because bare braces would not say which is meant.
INSTANTIATE_TEST_SUITE_P(
    Patches, ProfilePatchTest,
    ::testing::Values(
        PatchCase{"NothingSet", [](ProfilePatch&) {}, Json::object()},
        PatchCase{"Name", [](ProfilePatch& p) { p.name("Deep work"); }, Json{{"name", "Deep work"}}},
        PatchCase{
            "ModesByName",
            [](ProfilePatch& p) {
                p.networkMode("youtube", NetworkMode::blocked).networkMode("reddit", NetworkMode::filtered);
            },
            Json{{"networks", {{"youtube", "blocked"}, {"reddit", "filtered"}}}}},
        PatchCase{"FilterValuesAndARemovedOverride",
                  [](ProfilePatch& p) {
                      p.filter("youtube", "shorts", false).filter("youtube", "comments", std::nullopt);
                  },
                  Json{{"filters", {{"youtube/shorts", false}, {"youtube/comments", nullptr}}}}},
        PatchCase{
            "TheSameFilterTwiceKeepsTheLast",
            [](ProfilePatch& p) { p.filter("youtube", "shorts", false).filter("youtube", "shorts", true); },
            Json{{"filters", {{"youtube/shorts", true}}}}},
        PatchCase{"EmptyFilters", [](ProfilePatch& p) { p.filters(); }, Json{{"filters", Json::object()}}},
        PatchCase{"FiltersAfterAFilterKeepIt",
                  [](ProfilePatch& p) { p.filter("x", "grayscale", true).filters(); },
                  Json{{"filters", {{"x/grayscale", true}}}}},
        PatchCase{"BlockAds", [](ProfilePatch& p) { p.blockAds(true); }, Json{{"blockAds", true}}},
        PatchCase{"SitesInOrder",
                  [](ProfilePatch& p) {
                      p.sites({"b.com", "a.com"});
                  },
                  Json{{"sites", {"b.com", "a.com"}}}},
        PatchCase{"NoSitesIsAnEmptyList", [](ProfilePatch& p) { p.sites({}); },
                  Json{{"sites", Json::array()}}},
        PatchCase{"AllTheTime", [](ProfilePatch& p) { p.schedule(std::nullopt); },
                  Json{{"schedule", nullptr}}},
        PatchCase{"ASchedule", [](ProfilePatch& p) { p.schedule(Schedule::weekly({1}, 540, 600)); },
                  Json{{"schedule", Schedule::weekly({1}, 540, 600).toJson()}}},
        PatchCase{"SeveralFieldsInTheOrderSet", [](ProfilePatch& p) { p.blockAds(false).name("Work"); },
                  Json{{"blockAds", false}, {"name", "Work"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesko

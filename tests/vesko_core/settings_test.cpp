/*
 * Checks how guard settings are read from JSON and written back, and how block screen style names
 * map to the enum. Absent and null members both give the defaults, while a wrong type throws an
 * error that carries the offending key. An unknown style name is refused by one function and
 * turned into the static screen by the other.
 */
#include "vesko_core/settings.h"
#include "vesko_core/type_error.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

TEST(GuardSettingsTest, ReadsWithDefaultsAndWritesInOrder) {
    EXPECT_EQ(GuardSettings::fromJson(Json::object()), GuardSettings(2, false));
    EXPECT_EQ(GuardSettings::fromJson(Json::parse(R"({"graceMinutes": null, "blockUnsupported": null})")),
              GuardSettings(2, false));
    // The keys come in the opposite order to the dump expected below, so that order is toJson's
    // own. Zero isn't the default of 2, so it shows that a given 0 is kept.
    const auto settings =
        GuardSettings::fromJson(Json::parse(R"({"blockUnsupported": true, "graceMinutes": 0})"));
    EXPECT_EQ(settings.graceMinutes(), 0);
    EXPECT_TRUE(settings.blockUnsupported());
    EXPECT_EQ(settings.toJson().dump(), R"({"graceMinutes":0,"blockUnsupported":true})");
}

TEST(GuardSettingsTest, WrongTypesNameTheKey) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"graceMinutes": 2.5})", "graceMinutes"},
        {R"({"graceMinutes": "2"})", "graceMinutes"},
        {R"({"graceMinutes": 99999999999})", "graceMinutes"},
        {R"({"blockUnsupported": 1})", "blockUnsupported"},
        {R"([])", ""},
    };
    for (const auto& [json, key] : cases) {
        try {
            GuardSettings::fromJson(Json::parse(json));
            ADD_FAILURE() << json;
        } catch (const TypeError& error) {
            EXPECT_EQ(error.key(), key) << json;
        }
    }
}

TEST(BlockScreenStyleTest, Names) {
    EXPECT_EQ(blockScreenStyleFromName("animatedMascot"), BlockScreenStyle::animatedMascot);
    EXPECT_EQ(blockScreenStyleFromName("staticScreen"), BlockScreenStyle::staticScreen);
    EXPECT_EQ(blockScreenStyleFromName("mascot"), BlockScreenStyle::staticScreen);
    EXPECT_FALSE(parseBlockScreenStyle("mascot"));
    EXPECT_EQ(blockScreenStyleName(BlockScreenStyle::animatedMascot), "animatedMascot");
    EXPECT_EQ(blockScreenStyleName(BlockScreenStyle::staticScreen), "staticScreen");
}

} // namespace
} // namespace vesko

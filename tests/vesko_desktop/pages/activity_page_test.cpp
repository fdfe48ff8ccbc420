#include "vesko_desktop/pages/activity_page.h"
#include "vesko_desktop/ui/controls/group.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

Json counts(std::int64_t hidden, std::int64_t blocked, std::int64_t ads) {
    return Json{{"hidden", hidden}, {"blocked", blocked}, {"ads", ads}};
}

QStringList list(std::initializer_list<const char*> items) {
    QStringList result;
    for (const char* item : items) {
        result.append(QString::fromUtf8(item));
    }
    return result;
}

TEST(ActivityPageTest, ShowsTotalsAndTodayNetworkByNetwork) {
    ActivityPage page;
    page.setState(AgentState(
        Json{{"today", counts(12, 0, 3)},
             {"allTime", counts(1234567890123, 40, 7)},
             {"networks",
              Json::array({Json{{"id", "youtube"}, {"name", "YouTube"}, {"today", counts(5, 0, 2)}},
                           Json{{"id", "reddit"}},
                           Json{{"id", "x"}, {"name", "X"}, {"today", Json{{"hidden", "many"}}}}})}},
        0));

    EXPECT_EQ(page.today()->figures(), list({"12", "0", "3"}));
    // In full, without grouping separators.
    EXPECT_EQ(page.allTime()->figures(), list({"1234567890123", "40", "7"}));
    auto* youtube = page.findChild<NetworkCountsRow*>(QStringLiteral("counts-youtube"));
    ASSERT_NE(youtube, nullptr);
    EXPECT_EQ(youtube->name(), QStringLiteral("YouTube"));
    EXPECT_EQ(youtube->figures(), list({"5", "–", "2"}));
    auto* reddit = page.findChild<NetworkCountsRow*>(QStringLiteral("counts-reddit"));
    EXPECT_EQ(reddit->name(), QStringLiteral("reddit")) << "a network without a name shows its id";
    EXPECT_EQ(reddit->figures(), list({"–", "–", "–"})) << "no today map counts as nothing";
    auto* x = page.findChild<NetworkCountsRow*>(QStringLiteral("counts-x"));
    EXPECT_EQ(x->figures(), list({"–", "–", "–"})) << "a count that is not a number counts as 0";
    EXPECT_EQ(page.networks()->rowCount(), 4); // the header and three networks, in state order
    EXPECT_EQ(page.networks()->rowLayout()->indexOf(reddit), 2);
}

TEST(ActivityPageTest, EmptyStateShowsZerosAndOnlyTheHeader) {
    ActivityPage page;
    page.setState(AgentState(Json{{"networks", Json::array({Json{{"id", "youtube"}}})}}, 0));
    auto* row = page.findChild<NetworkCountsRow*>(QStringLiteral("counts-youtube"));
    page.setState(AgentState(Json::object(), 0));
    EXPECT_EQ(page.today()->figures(), list({"0", "0", "0"}));
    EXPECT_EQ(page.allTime()->figures(), list({"0", "0", "0"}));
    EXPECT_EQ(page.networks()->rowLayout()->indexOf(row), -1);
    EXPECT_EQ(page.networks()->rowCount(), 1);
}

} // namespace
} // namespace vesko

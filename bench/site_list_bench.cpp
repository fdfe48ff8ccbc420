// The profile page's blocked websites at 1000 sites against a plain QListView over a QStringListModel
// of the same domains, each in a 680 by 720 window that shows part of the list:
// - site_list_1000_show: the list built, filled and its first frame painted;
// - site_list_1000_edit: one site removed from the middle, or put back, and the frame repainted. Ours is
//   handed the profile's whole new list, as a state arrives; the floor is told the one row.

#include "vesko_desktop/pages/site_list.h"

#include <QApplication>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace vesko {
namespace {

constexpr int kSites = 1000;
constexpr int kEdited = kSites / 2;

std::vector<QString> domains() {
    std::vector<QString> result;
    result.reserve(kSites);
    for (int i = 0; i < kSites; ++i) {
        result.push_back(QStringLiteral("site-%1.example.org").arg(i));
    }
    return result;
}

// The list grows a scrolling page, as it does on the profile page.
struct OurWindow {
    QScrollArea area;
    SiteList* list;

    OurWindow() {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new SiteList;
        list->setRemove([](const QString&) {});
        layout->addWidget(list);
        layout->addStretch(1);
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.resize(680, 720);
    }

    void paint() {
        QCoreApplication::processEvents();
        area.viewport()->repaint();
    }
};

struct FloorWindow {
    QStringListModel model;
    QListView list;

    FloorWindow() {
        list.setUniformItemSizes(true);
        list.setModel(&model);
        list.resize(680, 720);
    }

    void paint() {
        QCoreApplication::processEvents();
        list.viewport()->repaint();
    }
};

QStringList asStringList(const std::vector<QString>& items) {
    return QStringList(items.begin(), items.end());
}

void siteListShowOurs(benchmark::State& run) {
    const std::vector<QString> sites = domains();
    for (auto _ : run) {
        OurWindow window;
        window.list->sites()->setItems(sites);
        window.area.show();
        window.paint();
    }
}

void siteListShowFloor(benchmark::State& run) {
    const QStringList sites = asStringList(domains());
    for (auto _ : run) {
        FloorWindow window;
        window.model.setStringList(sites);
        window.list.show();
        window.paint();
    }
}

void siteListEditOurs(benchmark::State& run) {
    const std::vector<QString> all = domains();
    std::vector<QString> without = all;
    without.erase(without.begin() + kEdited);
    OurWindow window;
    window.list->sites()->setItems(all);
    window.area.show();
    // The edited row in view, so that each edit repaints what moved.
    window.area.ensureVisible(0, kEdited * SiteList::rowPitch, 0, 360);
    window.paint();
    bool removed = false;
    for (auto _ : run) {
        window.list->sites()->setItems(removed ? all : without);
        removed = !removed;
        window.paint();
    }
}

void siteListEditFloor(benchmark::State& run) {
    const std::vector<QString> all = domains();
    FloorWindow window;
    window.model.setStringList(asStringList(all));
    window.list.show();
    window.list.scrollTo(window.model.index(kEdited), QAbstractItemView::PositionAtCenter);
    window.paint();
    bool removed = false;
    for (auto _ : run) {
        if (removed) {
            window.model.insertRows(kEdited, 1);
            window.model.setData(window.model.index(kEdited), all[kEdited]);
        } else {
            window.model.removeRows(kEdited, 1);
        }
        removed = !removed;
        window.paint();
    }
}

BENCHMARK(siteListShowOurs)->Name("site_list_1000_show/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(siteListShowFloor)->Name("site_list_1000_show/floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(siteListEditOurs)->Name("site_list_1000_edit/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(siteListEditFloor)->Name("site_list_1000_edit/floor")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesko

// Runs the benchmarks of one executable and ends with one line per comparison:
// "ratio <name> <value>", our time divided by the floor's time measured in the same run.
// A comparison is a pair of benchmarks named "<name>/ours" and "<name>/floor".

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string role = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
            auto& pair = m_times[name.substr(0, slash)];
            if (role == "ours") {
                pair.first = run.GetAdjustedRealTime();
            } else if (role == "floor") {
                pair.second = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, times] : m_times) {
            if (times.first > 0 && times.second > 0) {
                std::printf("ratio %s %.3f\n", name.c_str(), times.first / times.second);
            }
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::pair<double, double>> m_times;
};

} // namespace

int main(int argc, char** argv) {
    // Benchmarks that paint widgets or run the event loop need the application object.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

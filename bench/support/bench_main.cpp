// Runs the benchmarks of one executable and ends with one line per comparison:
// "ratio <name> <value>", our time divided by the floor's time measured in the same run.
// A comparison is a pair of benchmarks named "<name>/ours" and "<name>/floor"; with
// --benchmark_repetitions their medians are compared.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that piped output has plain "ratio" lines.
    RatioReporter()
        : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the benchmark; without, its one run does.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const auto slash = name.find('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string role = name.substr(slash + 1);
            auto& pair = m_times[name.substr(0, slash)];
            if (role == "ours" && (median || !pair.oursIsMedian)) {
                pair.ours = run.GetAdjustedRealTime();
                pair.oursIsMedian = median;
            } else if (role == "floor" && (median || !pair.floorIsMedian)) {
                pair.floor = run.GetAdjustedRealTime();
                pair.floorIsMedian = median;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, times] : m_times) {
            if (times.ours > 0 && times.floor > 0) {
                std::printf("ratio %s %.3f\n", name.c_str(), times.ours / times.floor);
            }
        }
        std::fflush(stdout);
    }

private:
    struct Times {
        double ours = 0;
        double floor = 0;
        bool oursIsMedian = false;
        bool floorIsMedian = false;
    };
    std::map<std::string, Times> m_times;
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

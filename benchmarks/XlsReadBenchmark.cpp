// Reading a filed GFI form natively against having LibreOffice convert it to
// .xlsx (what the office path does before it reads a single cell). One run
// prints both and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Office.h"
#include "TempDir.h"
#include "xls/core/Book.h"

namespace fs = std::filesystem;

namespace {
const fs::path kForm = fs::path(VETRANO_EXAMPLES) / "gfi" / "GFI-2022-prethodna.xls";

void BM_NativeReadFile(benchmark::State& state) {
    for (auto _ : state) {
        const xls::Book book = xls::Book::read(testsupport::readFile(kForm));
        benchmark::DoNotOptimize(book.sheet("Bilanca")->cell(8, 8));
    }
}
BENCHMARK(BM_NativeReadFile)->Unit(benchmark::kMillisecond);

void BM_NativeReadFromMemory(benchmark::State& state) {
    const std::string bytes = testsupport::readFile(kForm);
    for (auto _ : state) {
        const xls::Book book = xls::Book::read(bytes);
        benchmark::DoNotOptimize(book.sheets().size());
    }
}
BENCHMARK(BM_NativeReadFromMemory)->Unit(benchmark::kMillisecond);

void BM_LibreOfficeToXlsx(benchmark::State& state) {
    for (auto _ : state) {
        testsupport::TempDir out;
        if (testsupport::convertWithLibreOffice(kForm.string(), "xlsx", out.path()).empty()) {
            state.SkipWithError("LibreOffice did not convert the form");
            break;
        }
    }
}
BENCHMARK(BM_LibreOfficeToXlsx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Keeps each benchmark's real time per iteration for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) realMs[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> realMs;
};
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto native = reporter.realMs.find("BM_NativeReadFile");
    const auto office = reporter.realMs.find("BM_LibreOfficeToXlsx/iterations:3/real_time");
    if (native != reporter.realMs.end() && office != reporter.realMs.end() && native->second > 0) {
        std::printf("LibreOffice conversion / native read: %.0f times (%.1f ms against %.3f ms)\n",
                    office->second / native->second, office->second, native->second);
    }
    benchmark::Shutdown();
    return 0;
}

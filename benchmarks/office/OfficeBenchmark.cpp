// The office share of converting one GFI form: the filed .xls turned into an
// .xlsx working copy and that copy turned back into an .xls, through the
// LibreOffice stand-in and through LibreOffice's command line.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "office/LibreOfficeRunner.h"
#include "office/UnoOffice.h"

namespace fs = std::filesystem;
using namespace vetrano::office;
using namespace vetrano::base;

namespace {

const fs::path kForm = fs::path(VETRANO_EXAMPLES) / "gfi" / "GFI-2022-prethodna.xls";

struct Scratch {
    Scratch() : folder(fs::temp_directory_path() / "vetrano-office-benchmark") {
        fs::create_directories(folder / "back");
        fs::copy_file(kForm, folder / "GFI.xls", fs::copy_options::overwrite_existing);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

void roundTrip(OfficeApplication& office, const Scratch& scratch) {
    auto automation = office.obtain();
    automation->setDisplayAlerts(false);
    auto workbook = automation->open((scratch.folder / "GFI.xls").string());
    workbook->saveAs((scratch.folder / "GFI.xlsx").string(), FileFormat::Xlsx);
    workbook->close();
    workbook = automation->open((scratch.folder / "GFI.xlsx").string());
    workbook->setPrintArea("RefStr", "$A$10:$N$78");
    workbook->saveAs((scratch.folder / "back" / "GFI.xls").string(), FileFormat::Xls);
    workbook->close();
    automation->quit();
}

// Conversions after the first of a run: the instance is up already.
void BM_StandInWarm(benchmark::State& state) {
    Scratch scratch;
    UnoOffice office;
    roundTrip(office, scratch);
    for (auto _ : state) roundTrip(office, scratch);
}
BENCHMARK(BM_StandInWarm)->Unit(benchmark::kMillisecond)->Iterations(10);

// A whole converter run with one form: start, both conversions, end.
void BM_StandInWholeRun(benchmark::State& state) {
    Scratch scratch;
    for (auto _ : state) {
        UnoOffice office;
        roundTrip(office, scratch);
    }
}
BENCHMARK(BM_StandInWholeRun)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CommandLine(benchmark::State& state) {
    Scratch scratch;
    CommandLineLibreOffice commandLine;
    for (auto _ : state) {
        commandLine.convert((scratch.folder / "GFI.xls").string(), FileFormat::Xlsx, scratch.folder.string());
        commandLine.convert((scratch.folder / "GFI.xlsx").string(), FileFormat::Xls, (scratch.folder / "back").string());
    }
}
BENCHMARK(BM_CommandLine)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

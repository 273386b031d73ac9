// Combining four full SALDON parts (64 KiB each, every line a 16-byte record) into the combined
// file: in memory, and from the part files to Gall.hex on disk (read, check, write, sync,
// rename); beside it srec_cat assembling the same parts with fill in one run, as a process.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PartBuildGenerator.h"
#include "build/CombineParts.h"
#include "build/PartCombiner.h"

namespace {

namespace fs = std::filesystem;
using tarnel::Family;

const std::vector<std::string>& saldonParts() {
    static const std::vector<std::string> parts =
        tarnel::testing::PartBuildGenerator(Family::Saldon, 1,
                                            tarnel::testing::PartBuildShape::Full)
            .parts();
    return parts;
}

// A folder holding the four part files, made once and removed at exit.
const fs::path& saldonFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tarnel-bench-combine-XXXXXX").string();
        fs::path made = ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
        const auto names = tarnel::partFileNames(Family::Saldon);
        for (std::size_t i = 0; i < names.size(); ++i)
            std::ofstream(made / names[i], std::ios::binary) << saldonParts()[i];
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(saldonFolder(), ec);
        });
        return made;
    }();
    return folder;
}

std::size_t partBytes() {
    std::size_t n = 0;
    for (const auto& p : saldonParts()) n += p.size();
    return n;
}

void BM_CombineSaldonFullInMemory(benchmark::State& state) {
    const std::vector<std::string_view> texts(saldonParts().begin(), saldonParts().end());
    for (auto _ : state) {
        auto outcome = tarnel::combinePartTexts(Family::Saldon, texts);
        if (!outcome.combined()) state.SkipWithError(outcome.message.c_str());
        benchmark::DoNotOptimize(outcome.text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * partBytes()));
}
BENCHMARK(BM_CombineSaldonFullInMemory)->Unit(benchmark::kMillisecond);

void BM_CombineSaldonFullFiles(benchmark::State& state) {
    const fs::path& folder = saldonFolder();
    for (auto _ : state) {
        auto outcome = tarnel::CombineSaldonParts(folder);
        if (!outcome.combined()) state.SkipWithError(outcome.message.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * partBytes()));
}
BENCHMARK(BM_CombineSaldonFullFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// srec_cat: the four parts in their segments, filled with 0xFF, written as 16-byte records with
// segment addresses and CR LF line ends.
void BM_SrecCatSaldonFullOneRun(benchmark::State& state) {
    if (std::system("srec_cat -VERSion >/dev/null 2>&1") != 0) {
        state.SkipWithError("srec_cat (package srecord) is not installed");
        return;
    }
    const std::string d = saldonFolder().string() + "/";
    const std::string command =
        "srec_cat '(' '" + d + "GMAIN.HEX' -intel '" + d + "GDATA01.HEX' -intel -offset 0x10000 '" +
        d + "GDATA02.HEX' -intel -offset 0x20000 '" + d +
        "GDATA03.HEX' -intel -offset 0x30000 ')' -fill 0xFF 0 0x40000 -o '" + d +
        "srec.hex' -intel -address-length=3 -obs=16 -crlf";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("srec_cat failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * partBytes()));
}
BENCHMARK(BM_SrecCatSaldonFullOneRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

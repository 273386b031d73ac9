// Load time (file check, analysis, delivery check) of the two largest images a technician loads: a
// full 128 KiB ORIBEL file with every line present and a four-bank SALDON combined build (16,388
// lines).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "image/FirmwareImage.h"
#include "image/HexFileBuilder.h"
#include "image/HexLoader.h"
#include "update/FirmwareLoad.h"

namespace {

using tarnel::HexFileBuilder;
using Line = std::vector<std::uint8_t>;

// Returns 16 bytes: the family byte followed by the first 15 characters of the text; the rest of
// the text is dropped.
Line identityLine(std::uint8_t family) {
    // Built whole: GCC 12 warns falsely (-Warray-bounds) about inserting into a one-byte vector.
    const std::string text = static_cast<char>(family) + std::string("EURO      BENCH-0001V4.6");
    return Line(text.begin(), text.begin() + 16);
}

// One 64 KiB segment as firmware looks: code lines with stretches of erased lines between.
void writeSegment(HexFileBuilder& file, std::mt19937& rng, std::uint8_t family, bool firstSegment,
                  std::vector<Line>* topRegion = nullptr) {
    // Flips between code and erased stretches with a chance of 1 in 64 per line, so each stretch
    // averages 64 lines (1 KiB).
    bool erased = false;
    for (std::uint32_t address = 0; address < 0x10000; address += 16) {
        const auto at = static_cast<std::uint16_t>(address);
        // In the first segment, the 0x400 lines below 0x4000 are blank and the identity line
        // stands at 0x4000.
        if (firstSegment && address < 0x4000) {
            file.blank(at);
            continue;
        }
        if (firstSegment && address == 0x4000) {
            file.data(at, identityLine(family));
            continue;
        }
        if (rng() % 64 == 0) erased = !erased;
        if (erased) {
            file.blank(at);
            continue;
        }
        Line line(16);
        for (auto& b : line) b = static_cast<std::uint8_t>(rng());
        // When topRegion is given, code lines at 0xF600 and above are also collected there; erased
        // lines are not.
        if (topRegion != nullptr && address >= 0xF600) topRegion->push_back(line);
        file.data(at, line);
    }
}

std::string fullOribel() {
    // A fixed seed makes every run build the same text, so timings and the checksum counter
    // compare across runs.
    std::mt19937 rng(1);
    HexFileBuilder file;
    writeSegment(file, rng, 0x01, true);
    file.segment(0x1000);
    writeSegment(file, rng, 0x01, false);
    file.end();
    return file.text();
}

// 4 segments × 4096 lines, plus 3 segment records and the end record, give the 16,388 lines of the
// benchmark's name.
std::string combinedSaldon() {
    std::mt19937 rng(2);
    HexFileBuilder file;
    writeSegment(file, rng, 0x02, true);
    for (std::uint16_t segment : {0x1000, 0x2000, 0x3000}) {
        file.segment(segment);
        writeSegment(file, rng, 0x02, false);
    }
    file.end();
    return file.text();
}

// The checksum of the last load is reported as a counter, so a change in what the loader computes
// shows beside the timing.
void loadBenchmark(benchmark::State& state, const std::string& text) {
    std::int32_t checksum = 0;
    for (auto _ : state) {
        tarnel::FirmwareImage image;
        const auto outcome = tarnel::loadFirmwareImage(text, image);
        if (!outcome.identified()) {
            state.SkipWithError(outcome.message.c_str());
            // After a failed load, the loop is left, so one broken input does not repeat its error
            // on every iteration.
            break;
        }
        checksum = image.imageChecksum;
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["checksum"] = checksum;
}

void BM_LoadOribelFull128KiB(benchmark::State& state) {
    // Built once, outside the timed loop, so only the load is measured.
    static const std::string text = fullOribel();
    loadBenchmark(state, text);
}

void BM_LoadSaldonCombined16388Lines(benchmark::State& state) {
    static const std::string text = combinedSaldon();
    loadBenchmark(state, text);
}

// The same with a progress receiver, as the window uses it.
void BM_LoadSaldonCombinedWithProgress(benchmark::State& state) {
    static const std::string text = combinedSaldon();
    int calls = 0;
    for (auto _ : state) {
        tarnel::FirmwareImage image;
        const auto outcome = tarnel::loadFirmwareImage(
            text, image, [&](tarnel::LoadPhase, int percent) { calls += percent >= 0; });
        benchmark::DoNotOptimize(outcome);
    }
    // Divided by the iteration count, this gives the calls per load.
    state.counters["progressCallsPerLoad"] =
        static_cast<double>(calls) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_LoadOribelFull128KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaldonCombined16388Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaldonCombinedWithProgress)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

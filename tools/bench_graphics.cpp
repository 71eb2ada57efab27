// Drawing costs against two floors measured in the same run: one store per
// pixel over the whole frame, and a memset of it. Absolute times drift from
// run to run; the ratios to the floors are what to compare.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framebuffer.h"
#include "painter.h"
#include "sha256.h"
#include "sdl_window.h"

namespace {

using dosdeck::Framebuffer;
using dosdeck::kScreenHeight;
using dosdeck::kScreenWidth;
using dosdeck::NoDisplayError;
using dosdeck::Painter;
using dosdeck::SdlWindow;

constexpr int kPutPixelCount = 100'000;
constexpr int kTextColumns = kScreenWidth / 8;
constexpr int kTextRows = kScreenHeight / 8;
constexpr int kFanStepPx = 8;
constexpr int kCellSizePx = 16;

// A frame and a painter that starts from a fresh graphics mode.
struct Canvas {
    Canvas() { painter.reset(); }

    std::unique_ptr<Framebuffer> frame = std::make_unique<Framebuffer>();
    Painter painter { *frame };
};

void BM_FloorOneStorePerPixel(benchmark::State& state)
{
    Canvas canvas;
    uint8_t colour = 0;
    for (auto _ : state) {
        colour = (colour + 1) & 0x0F;
        for (int y = 0; y < kScreenHeight; ++y) {
            uint8_t* row = canvas.frame->row(y);
            for (int x = 0; x < kScreenWidth; ++x) {
                row[x] = colour;
                benchmark::ClobberMemory();  // keeps it a store per pixel, not a memset
            }
        }
    }
}
BENCHMARK(BM_FloorOneStorePerPixel);

void BM_FloorMemset(benchmark::State& state)
{
    Canvas canvas;
    for (auto _ : state) {
        canvas.frame->clear();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorMemset);

// After the first round the screen is all fill colour, which the fill passes
// through, so every round paints the whole screen again.
void BM_FloodFillFullScreen(benchmark::State& state)
{
    Canvas canvas;
    canvas.painter.set_fill_color(3);
    for (auto _ : state) {
        canvas.painter.flood_fill(320, 240, 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloodFillFullScreen);

// The way the games use it: many small outlined cells, one fill each.
void BM_FloodFillSmallCells(benchmark::State& state)
{
    Canvas canvas;
    canvas.painter.set_color(1);
    for (int y = 0; y + kCellSizePx <= kScreenHeight; y += kCellSizePx) {
        for (int x = 0; x + kCellSizePx <= kScreenWidth; x += kCellSizePx)
            canvas.painter.rectangle(x, y, x + kCellSizePx - 1, y + kCellSizePx - 1);
    }
    int cells = 0;
    for (auto _ : state) {
        for (int y = 0; y + kCellSizePx <= kScreenHeight; y += kCellSizePx) {
            for (int x = 0; x + kCellSizePx <= kScreenWidth; x += kCellSizePx)
                canvas.painter.flood_fill(x + 1, y + 1, 1);
        }
        cells = (kScreenWidth / kCellSizePx) * (kScreenHeight / kCellSizePx);
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_FloodFillSmallCells);

void BM_PutPixels100k(benchmark::State& state)
{
    Canvas canvas;
    std::vector<std::pair<int16_t, int16_t>> points(kPutPixelCount);
    uint32_t random = 12345;
    for (auto& [x, y] : points) {
        random = random * 1664525 + 1013904223;
        x = static_cast<int16_t>((random >> 8) % kScreenWidth);
        y = static_cast<int16_t>((random >> 20) % kScreenHeight);
    }
    int colour = 0;
    for (auto _ : state) {
        colour = (colour + 1) & 0x0F;
        for (const auto& [x, y] : points)
            canvas.painter.put_pixel(x, y, colour);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PutPixels100k);

void BM_TextFullScreen(benchmark::State& state)
{
    Canvas canvas;
    std::string line;
    for (int column = 0; column < kTextColumns; ++column)
        line += static_cast<char>('!' + column % 94);
    for (auto _ : state) {
        for (int row = 0; row < kTextRows; ++row)
            canvas.painter.out_text(0, row * 8, line.c_str());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextFullScreen);

// Lines from the centre to every eighth pixel round the edge of the screen.
void draw_fan(Painter& painter)
{
    for (int x = 0; x < kScreenWidth; x += kFanStepPx) {
        painter.line(320, 240, x, 0);
        painter.line(320, 240, x, kScreenHeight - 1);
    }
    for (int y = 0; y < kScreenHeight; y += kFanStepPx) {
        painter.line(320, 240, 0, y);
        painter.line(320, 240, kScreenWidth - 1, y);
    }
}

void BM_LineFan(benchmark::State& state)
{
    Canvas canvas;
    canvas.painter.set_thickness(static_cast<int16_t>(state.range(0)));
    for (auto _ : state) {
        draw_fan(canvas.painter);
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = 2 * (kScreenWidth + kScreenHeight) / kFanStepPx;
}
BENCHMARK(BM_LineFan)->Arg(1)->Arg(3)->ArgName("thickness");

// Concentric circles of every radius that fits on the screen.
void BM_Circles(benchmark::State& state)
{
    Canvas canvas;
    canvas.painter.set_thickness(static_cast<int16_t>(state.range(0)));
    for (auto _ : state) {
        for (int radius = 1; radius < kScreenHeight / 2; ++radius)
            canvas.painter.circle(320, 240, radius);
        benchmark::ClobberMemory();
    }
    state.counters["circles"] = kScreenHeight / 2 - 1;
}
BENCHMARK(BM_Circles)->Arg(1)->Arg(3)->ArgName("thickness");

// The screen hash that every check line of a replay takes: the build's
// quickest and our own portable one, which the browser runs.
template <std::string (*hex)(std::span<const uint8_t>)>
void BM_ScreenHash(benchmark::State& state)
{
    Canvas canvas;
    draw_fan(canvas.painter);
    for (auto _ : state)
        benchmark::DoNotOptimize(hex(canvas.frame->pixels()));
    state.SetBytesProcessed(state.iterations() * dosdeck::kScreenPixels);
}
BENCHMARK(BM_ScreenHash<dosdeck::sha256_hex>)->Name("BM_ScreenHash");
BENCHMARK(BM_ScreenHash<dosdeck::portable_sha256_hex>)->Name("BM_ScreenHashPortable");

// Nanoseconds on a processor so far of every thread of the X server that
// tools/bench started (DOSDECK_BENCH_X_SERVER names its process), or -1.
int64_t x_server_cpu_ns()
{
    const char* pid = std::getenv("DOSDECK_BENCH_X_SERVER");
    if (!pid)
        return -1;
    int64_t total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(std::string("/proc/") + pid + "/task", error)) {
        int64_t ran = 0;
        if (std::ifstream(task.path() / "schedstat") >> ran)
            total += ran;
    }
    return error ? -1 : total;
}

// What the X server spent showing the frames, per frame: SDL waits for it
// to finish each, so its share is the benchmark's too.
void count_x_server(benchmark::State& state, int64_t before)
{
    const int64_t after = x_server_cpu_ns();
    if (before < 0 || after < 0)
        return;
    state.counters["x_server_cpu_us"]
        = benchmark::Counter(static_cast<double>(after - before) / 1000, benchmark::Counter::kAvgIterations);
}

// Presenting one changed frame in a real window, the one that main opened
// for the whole run: SDL's video, set up again for every run of a benchmark,
// fails now and then on X11. CPU time counts every thread of the process,
// and x_server_cpu_us the X server's, which comes on top.
void BM_PresentChangedFrame(benchmark::State& state, SdlWindow& window)
{
    Canvas canvas;
    int frame = 0;
    const int64_t server_before = x_server_cpu_ns();
    for (auto _ : state) {
        canvas.painter.set_color(static_cast<int16_t>(frame++));
        canvas.painter.rectangle(100, 100, 540, 380);
        window.present(*canvas.frame);
    }
    count_x_server(state, server_before);
}

// The other end: every pixel changes, as when a program clears the screen.
void BM_PresentWholeFrame(benchmark::State& state, SdlWindow& window)
{
    Canvas canvas;
    uint8_t colour = 0;
    const int64_t server_before = x_server_cpu_ns();
    for (auto _ : state) {
        colour = (colour + 1) & 0x0F;
        for (int y = 0; y < kScreenHeight; ++y)
            std::memset(canvas.frame->row(y), colour, kScreenWidth);
        window.present(*canvas.frame);
    }
    count_x_server(state, server_before);
}

}  // namespace

// The window's benchmark runs only under a display (tools/bench gives it one).
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::unique_ptr<SdlWindow> window;
    try {
        window = std::make_unique<SdlWindow>("bench", true, -1);
        benchmark::RegisterBenchmark("BM_PresentChangedFrame",
            [&window](benchmark::State& state) { BM_PresentChangedFrame(state, *window); })
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_PresentWholeFrame",
            [&window](benchmark::State& state) { BM_PresentWholeFrame(state, *window); })
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    } catch (const NoDisplayError& error) {
        std::cerr << "BM_PresentChangedFrame does not run: " << error.what() << "\n";
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

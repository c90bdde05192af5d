// Times the global development of a 24-megapixel picture with every effect on:
// each stage and each effects step, on one thread and on all, next to a plain
// copy of the same buffer, which is the limit that memory bandwidth sets.
//
//   bench_development [runs of each case, 5 unless given]
#include "colorstage.h"
#include "development.h"
#include "effects.h"
#include "imagebuffer.h"
#include "machineload.h"
#include "parallel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace brevo;

namespace
{

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A picture with gradients, edges and some noise, so that no step takes a
// shortcut that a photograph would not allow.
ImageBuffer testPicture()
{
    ImageBuffer picture(kWidth, kHeight);
    parallelRows(kHeight, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            uint32_t seed = 2166136261u ^ static_cast<uint32_t>(y);
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const float noise = static_cast<float>(seed >> 8) / 16777216.0f * 0.04f - 0.02f;
                const float fx = static_cast<float>(x) / kWidth,
                            fy = static_cast<float>(y) / kHeight;
                const bool tile = ((x / 150) + (y / 150)) % 2 == 0;
                float* p = picture.pixels.data() + (static_cast<size_t>(y) * kWidth + x) * 3;
                p[0] = std::max(0.0f, 0.6f * fx + (tile ? 0.2f : 0.0f) + noise);
                p[1] = std::max(0.0f, 0.5f * fy + 0.1f + noise);
                p[2] = std::max(0.0f, 0.4f * (1.0f - fx) + (tile ? 0.0f : 0.25f) + noise);
            }
        }
    });
    return picture;
}

DevelopSettings withValues(std::initializer_list<std::pair<const char*, double>> values)
{
    DevelopSettings recipe;
    for (const auto& [name, value] : values)
        recipe.setValue(QString::fromLatin1(name), value);
    return recipe;
}

const std::initializer_list<std::pair<const char*, double>> kColour = {
    {"exposure", 0.3}, {"contrast", 20},  {"highlights", -30}, {"shadows", 30},
    {"whites", 10},    {"blacks", -10},   {"temperature", 15}, {"tint", -5},
    {"vibrance", 20},  {"saturation", 10}};

struct Step {
    const char* name;
    std::initializer_list<std::pair<const char*, double>> values;
};

// Each effects step alone; the neutral conversion to the work copy and back is
// timed on its own and taken off.
const Step kSteps[] = {
    {"colour noise", {{"noiseColor", 40}}},
    {"defringe", {{"defringePurple", 50}, {"defringeGreen", 50}}},
    {"luma noise 5x5", {{"noiseLuminance", 40}}},
    {"luma noise 7x7", {{"noiseLuminance", 60}}},
    {"texture", {{"texture", 30}}},
    {"clarity", {{"clarity", 30}}},
    {"dehaze", {{"dehaze", 30}}},
    {"sharpening", {{"sharpening", 60}, {"sharpenRadius", 1.5}}},
    {"vignette", {{"vignette", -40}}},
    {"grain", {{"grain", 30}, {"grainRoughness", 70}}},
};

const std::initializer_list<std::pair<const char*, double>> kAllEffects = {
    {"noiseColor", 40},     {"defringePurple", 50}, {"defringeGreen", 50}, {"noiseLuminance", 60},
    {"texture", 30},        {"clarity", 30},        {"dehaze", 30},        {"sharpening", 60},
    {"sharpenRadius", 1.5}, {"vignette", -40},      {"grain", 30},         {"grainRoughness", 70}};

// One timed case: a name and what it runs on the picture with a thread count.
struct Case {
    std::string name;
    std::function<void(ImageBuffer&, unsigned)> run;
    bool lessConversion = false; // an effects step alone: the conversion is taken off
    double ms[2] = {1e300, 1e300};
    double cpuMs = 1e300; // on one thread, which runs on the calling thread
};

// Wall time, and this thread's processor time, which a busy machine barely
// changes: the one-thread ratios stay comparable between runs on it.
double timeOnce(const ImageBuffer& source, ImageBuffer& picture, const Case& c, unsigned threads,
                double& spentMs)
{
    std::memcpy(picture.pixels.data(), source.pixels.data(), source.pixels.size() * sizeof(float));
    const double cpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    c.run(picture, threads);
    spentMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    const unsigned counts[2] = {1, all};
    const ImageBuffer source = testPicture();
    ImageBuffer picture = source;
    ImageBuffer target = source;
    const double bytes = static_cast<double>(source.pixels.size()) * sizeof(float);

    std::vector<Case> cases;
    cases.push_back({"buffer copy", [&](ImageBuffer& p, unsigned threads) {
                         parallelRows(
                             kHeight,
                             [&](int first, int end) {
                                 const size_t from = static_cast<size_t>(first) * kWidth * 3;
                                 const size_t count = static_cast<size_t>(end - first) * kWidth * 3;
                                 std::memcpy(target.pixels.data() + from, p.pixels.data() + from,
                                             count * sizeof(float));
                             },
                             threads);
                     }});
    const DevelopSettings colour = withValues(kColour);
    cases.push_back({"colour stage", [&](ImageBuffer& p, unsigned threads) {
                         develop::applyColor(p, colour, threads);
                     }});
    const DevelopSettings convertOnly = withValues({{"sharpenRadius", 2}});
    cases.push_back({"effects: work copy in and out", [&](ImageBuffer& p, unsigned threads) {
                         develop::applyEffects(p, convertOnly, threads);
                     }});
    const size_t conversion = cases.size() - 1;
    for (const Step& step : kSteps) {
        const DevelopSettings recipe = withValues(step.values);
        cases.push_back({std::string("effects: ") + step.name,
                         [recipe](ImageBuffer& p, unsigned threads) {
                             develop::applyEffects(p, recipe, threads);
                         },
                         true});
    }
    const DevelopSettings effects = withValues(kAllEffects);
    cases.push_back({"effects stage, all on", [&](ImageBuffer& p, unsigned threads) {
                         develop::applyEffects(p, effects, threads);
                     }});
    DevelopSettings everything = effects;
    for (const auto& [name, value] : kColour)
        everything.setValue(QString::fromLatin1(name), value);
    cases.push_back({"applyDevelopment, all on", [&](ImageBuffer& p, unsigned threads) {
                         develop::applyDevelopment(p, everything, threads);
                     }});

    // Rounds over every case, so that a busy spell on the machine touches one
    // round of all cases rather than every run of one.
    const std::string loadBefore = loadAverage();
    for (int round = 0; round < runs; ++round)
        for (Case& c : cases)
            for (int t = 0; t < 2; ++t) {
                double cpu = 0;
                c.ms[t] = std::min(c.ms[t], timeOnce(source, picture, c, counts[t], cpu));
                if (t == 0) c.cpuMs = std::min(c.cpuMs, cpu);
            }

    std::printf("applyDevelopment on %d x %d (%.0f MB of floats), best of %d runs, load %s to %s\n",
                kWidth, kHeight, bytes / 1e6, runs, loadBefore.c_str(), loadAverage().c_str());
    std::printf("Effects steps are timed alone, less the work-copy conversion.\n");
    std::printf("GB/s counts one read and one write of the buffer per pass.\n\n");
    std::printf("%-32s %10s %8s %10s %8s %8s %12s\n", "", "1 thread", "GB/s",
                (std::to_string(all) + " threads").c_str(), "GB/s", "x copy", "1 cpu x copy");
    const auto rate = [&](double ms) { return ms > 0 ? 2.0 * bytes / (ms * 1e6) : 0.0; };
    for (const Case& c : cases) {
        double ms[2];
        for (int t = 0; t < 2; ++t)
            ms[t] = c.lessConversion ? std::max(0.0, c.ms[t] - cases[conversion].ms[t]) : c.ms[t];
        const double cpu =
            c.lessConversion ? std::max(0.0, c.cpuMs - cases[conversion].cpuMs) : c.cpuMs;
        std::printf("%-32s %8.1f ms %8.2f %8.1f ms %8.2f %8.2f %12.2f\n", c.name.c_str(), ms[0],
                    rate(ms[0]), ms[1], rate(ms[1]), ms[1] / cases[0].ms[1], cpu / cases[0].cpuMs);
    }
    return 0;
}

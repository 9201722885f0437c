// Picture quality of the quantize rules: builds a fixed set of images (smooth gradients, a
// radial gradient with a soft edge, a soft shadow, the desktop's colour icons and larger
// icons scaled down, found on the system) with each rule into A4R4G4B4 (with and without
// quantized alpha) and R5G6B5, and prints against the 8-bit source the PSNR and the error
// left after a 5 x 5 box blur (what the eye sees from a distance), then the time per rule.
//   quantize_quality [--picture out.png]   --picture: also writes a crop of a gradient at
//                                          4x zoom, one column per rule, for the README.
#include "PngEncoder.h"
#include "graphics/CCanvas.h"
#include "graphics/PNGReader.h"
#include "graphics/PixelFormat.h"
#include "graphics/Quantize.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Graphics::EPixelFormat;
using Graphics::EQuantize;
using Graphics::SRgba;

// An 8-bit source picture. The texels lie row by row without padding, so texel (x, y) is at y *
// width + x and there must be width * height of them.
struct SImage {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<SRgba> texels;
};

// Truncate must stay first: main takes its figures as the baseline for the rules after it. The
// order also sets the columns of WritePicture, which the message in main names one by one.
constexpr std::array<EQuantize, 4> kRules = {EQuantize::Truncate, EQuantize::Round,
                                             EQuantize::Ordered, EQuantize::Diffusion};

// Rounds to the nearest whole number, then limits it to 0 .. 255. The limits are long because
// std::lround returns long and std::clamp needs one type for all three.
uint8_t Byte(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Calls pixel at texel centres, with both coordinates between 0 and 1 whatever the size: across
// 256 texels x goes from 0.002 to 0.998. A plain function pointer is taken, so the lambdas passed
// in cannot capture anything.
SImage Generated(const std::string& name, int32_t w, int32_t h, SRgba (*pixel)(double, double)) {
    SImage image{name, w, h, {}};
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            image.texels.push_back(pixel((x + 0.5) / w, (y + 0.5) / h));
        }
    }
    return image;
}

/// The generated set: what bands worst when the low bits are cut.
std::vector<SImage> GeneratedImages() {
    std::vector<SImage> images;
    // Red climbs 180 levels over 256 texels. One step of a 4-bit channel is 17 levels, so a plain
    // cut leaves bands about 24 texels wide.
    images.push_back(Generated("gradient", 256, 256, [](double x, double y) {
        return SRgba{Byte(40 + 180 * x), Byte(60 + 120 * y), Byte(200 - 150 * x * y), 255};
    }));
    // Depends on y alone, so each source row is one flat colour and the bands run straight across.
    // Blue rises only 40 levels, which makes its 4-bit bands over 100 rows high.
    images.push_back(Generated("sky", 256, 256, [](double, double y) {
        return SRgba{Byte(90 + 60 * y), Byte(140 + 70 * y), Byte(210 + 40 * y), 255};
    }));
    // r is 1 at the middle of each side and about 1.4 in the corners. Alpha is full up to r = 5/6
    // and falls to 0 at r = 1, so the corners are clear.
    images.push_back(Generated("radial", 256, 256, [](double x, double y) {
        const double r = std::hypot(x - 0.5, y - 0.5) * 2;
        const double edge = std::clamp((1.0 - r) * 6, 0.0, 1.0);
        return SRgba{Byte(230 - 120 * r), Byte(170 - 100 * r), Byte(60 + 40 * r), Byte(255 * edge)};
    }));
    // The unequal factors make an ellipse wider than it is high, centred a little below the
    // middle. Alpha is 200 there and falls off as a bell curve: 74 at d = 1/3.
    images.push_back(Generated("shadow", 256, 256, [](double x, double y) {
        const double d = std::hypot((x - 0.5) * 1.4, (y - 0.55) * 2.2);
        return SRgba{Byte(20 + 30 * d), Byte(20 + 30 * d), Byte(30 + 30 * d),
                     Byte(200 * std::exp(-d * d * 9))};
    }));
    return images;
}

/// Reads a PNG at 8 bits per channel; half is a 2 x 2 box reduction (larger pictures scaled
/// down).
bool ReadPng(const std::string& path, bool half, SImage& image) {
    Graphics::CCanvas canvas;
    bool hasAlpha = false;
    if (!Graphics::LoadPNG(path.c_str(), canvas, EPixelFormat::BytesBGRA, nullptr, &hasAlpha)) {
        return false;
    }
    // The canvas is decoded by whether the PNG had alpha, as LoadPNG reported through hasAlpha.
    const EPixelFormat format = hasAlpha ? EPixelFormat::BytesBGRA : EPixelFormat::Bytes0RGB;
    std::vector<SRgba> all(static_cast<size_t>(canvas.GetWidth()) * canvas.GetHeight());
    // Decodes the whole picture as one long row, which relies on the canvas rows following each
    // other without gaps.
    Graphics::DecodeRow(format, canvas.GetPixels(), all.size(), all.data());
    image.name = std::filesystem::path(path).stem().string() + (half ? " (1/2)" : "");
    if (!half) {
        image.width = canvas.GetWidth();
        image.height = canvas.GetHeight();
        image.texels = std::move(all);
        return true;
    }
    // An odd last column or row is dropped: 5 texels become 2.
    image.width = canvas.GetWidth() / 2;
    image.height = canvas.GetHeight() / 2;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            std::array<int, 4> sum{};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const SRgba& c =
                        all[static_cast<size_t>((2 * y + dy) * canvas.GetWidth() + 2 * x + dx)];
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    sum[3] += c.a;
                }
            }
            // Adding 2 before dividing by 4 rounds to nearest, so a sum of 1018 gives 255 where a
            // plain division gives 254. The sums are int because four channels reach 1020.
            image.texels.push_back(
                {static_cast<uint8_t>((sum[0] + 2) / 4), static_cast<uint8_t>((sum[1] + 2) / 4),
                 static_cast<uint8_t>((sum[2] + 2) / 4), static_cast<uint8_t>((sum[3] + 2) / 4)});
        }
    }
    return true;
}

/// The desktop's colour icons: 256 x 256 as they are, 512 x 512 scaled down (the system holds
/// no photographs; larger pictures scaled down stand in for them).
std::vector<SImage> SystemImages() {
    std::vector<SImage> images;
    for (const auto& [root, half] : {std::pair{"/usr/share/icons/hicolor/256x256", false},
                                     std::pair{"/usr/share/icons/Adwaita/256x256", false},
                                     std::pair{"/usr/share/icons/Adwaita/512x512", true}}) {
        std::error_code error;
        std::vector<std::string> paths;
        // The walk reports through the error code instead of throwing, so a system without one of
        // these directories just adds no images from it.
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().extension() == ".png") {
                paths.push_back(it->path().string());
            }
        }
        // The order of a directory walk is unspecified. Sorting first makes the four chosen
        // pictures the same on each run over the same icons. One that fails to load still uses up
        // its place.
        std::sort(paths.begin(), paths.end());
        for (size_t i = 0; i < paths.size() && i < 4; ++i) {
            SImage image;
            if (ReadPng(paths[i], half, image)) {
                images.push_back(std::move(image));
            }
        }
    }
    return images;
}

/// The 8-bit texels a 16-bit word stands for (a 4-bit level x 17, 5 and 6 bits rounded).
std::vector<SRgba> Decoded(const std::vector<uint8_t>& words, EPixelFormat format) {
    std::vector<SRgba> out(words.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        // Words are stored low byte first; the shift binds tighter than the or.
        const uint32_t w = words[2 * i] | uint32_t{words[2 * i + 1]} << 8;
        if (format == EPixelFormat::A4R4G4B4) {
            // Shifts bind tighter than the mask, so each line moves its four bits down and then
            // cuts them out. 0xF83A gives alpha 255, red 136, green 51, blue 170. Alpha needs no
            // mask, as w has only 16 bits.
            out[i] = {static_cast<uint8_t>((w >> 8 & 15) * 17),
                      static_cast<uint8_t>((w >> 4 & 15) * 17), static_cast<uint8_t>((w & 15) * 17),
                      static_cast<uint8_t>((w >> 12) * 17)};
        } else {
            // Any format but A4R4G4B4 is read as R5G6B5, so a new variant in main needs a branch
            // of its own here. There is no alpha in the word, so the texel is opaque.
            out[i] = {
                static_cast<uint8_t>(Graphics::LevelValue(static_cast<int32_t>(w >> 11), 31)),
                static_cast<uint8_t>(Graphics::LevelValue(static_cast<int32_t>(w >> 5 & 63), 63)),
                static_cast<uint8_t>(Graphics::LevelValue(static_cast<int32_t>(w & 31), 31)), 255};
        }
    }
    return out;
}

// Index 3, like any other index above 2, gives alpha. Measure counts on alpha being last, as it
// leaves it out by looping over three channels instead of four.
double Channel(const SRgba& c, int i) {
    return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a;
}

/// 5 x 5 box blur of channel i, edges clamped.
std::vector<double> Blurred(const SImage& image, const std::vector<SRgba>& texels, int i) {
    const int32_t w = image.width;
    const int32_t h = image.height;
    std::vector<double> out(texels.size());
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            double sum = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    // Clamping repeats the border texels, so 25 samples are summed everywhere and
                    // the division below holds at the edges too. At x = 0 the offsets -2, -1 and 0
                    // all read column 0.
                    const int32_t sx = std::clamp(x + dx, 0, w - 1);
                    const int32_t sy = std::clamp(y + dy, 0, h - 1);
                    sum += Channel(texels[static_cast<size_t>(sy * w + sx)], i);
                }
            }
            out[static_cast<size_t>(y * w + x)] = sum / 25;
        }
    }
    return out;
}

// Running sums for one rule over all images of a variant; main divides them at the end. count
// counts channel samples, not texels: an opaque texel adds 3 without alpha and 4 with it.
struct SError {
    double squared = 0;
    double blurredSquared = 0;
    double count = 0;
};

/// Errors over the colour channels (and alpha when it is quantized) of the texels that are
/// visible in the 16-bit format.
void Measure(const SImage& image, const std::vector<SRgba>& built, bool withAlpha,
             bool alphaMatters, SError& error) {
    const int channels = withAlpha ? 4 : 3;
    for (int i = 0; i < channels; ++i) {
        // Both blurs run over the whole picture, including texels skipped below, so a texel near a
        // soft edge is still compared with its full neighbourhood.
        const std::vector<double> a = Blurred(image, image.texels, i);
        const std::vector<double> b = Blurred(image, built, i);
        for (size_t k = 0; k < built.size(); ++k) {
            // Alpha below 16 is level 0 when cut to four bits, so the texel vanishes and its
            // colour error cannot be seen: 15 is skipped, 16 counts. The test uses the source
            // alpha, so all rules are judged on the same texels.
            if (alphaMatters && image.texels[k].a < 16) {
                continue;
            }
            const double d = Channel(image.texels[k], i) - Channel(built[k], i);
            error.squared += d * d;
            // Errors of opposite sign cancel in the blur: neighbours off by +8 and -8 each add 64
            // to the plain sum but little to this one. That is how dithering can lose in PSNR and
            // win here.
            error.blurredSquared += (a[k] - b[k]) * (a[k] - b[k]);
            error.count += 1;
        }
    }
}

// One output format to test. alpha goes both to QuantizeTexels and to Measure, so alpha error is
// counted only where alpha was quantized.
struct SVariant {
    const char* name;
    EPixelFormat format;
    bool alpha;
};

bool WritePng(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& rgb) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = ZentabCli::EncodePng(file, w, h, 3, rgb.data()).ok;
    // fclose comes first so that the file is closed even when encoding failed. Its result counts
    // because buffered data may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

/// A 64 x 48 crop of a gentle gradient at 4x zoom: the source and each rule side by side
/// (A4R4G4B4), 4 px apart.
bool WritePicture(const std::string& path) {
    const SImage gradient = Generated("crop", 64, 48, [](double x, double y) {
        return SRgba{Byte(70 + 40 * x), Byte(110 + 30 * y), Byte(170 + 20 * x), 255};
    });
    // The source goes in as column 0, with the rules after it in the order of kRules.
    std::vector<std::vector<SRgba>> columns = {gradient.texels};
    for (const EQuantize rule : kRules) {
        std::vector<uint8_t> words(gradient.texels.size() * 2);
        Graphics::QuantizeTexels(gradient.texels.data(), 64, 48, EPixelFormat::A4R4G4B4, rule,
                                 false, words.data());
        columns.push_back(Decoded(words, EPixelFormat::A4R4G4B4));
    }
    constexpr int32_t kZoom = 4;
    constexpr int32_t kGap = 4;
    const int32_t cell = 64 * kZoom;
    const auto n = static_cast<int32_t>(columns.size());
    // Gaps lie only between columns: five columns of 256 px and four gaps of 4 px make 1296.
    const int32_t w = n * cell + (n - 1) * kGap;
    const int32_t h = 48 * kZoom;
    // Starts all white; the loops below write only inside the columns, so the gaps stay white.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 255);
    for (int32_t c = 0; c < n; ++c) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < cell; ++x) {
                // The whole-number division repeats each texel in a 4 x 4 block: x = 0 .. 3 read
                // texel 0, x = 4 .. 7 texel 1.
                const SRgba& t = columns[static_cast<size_t>(c)]
                                        [static_cast<size_t>((y / kZoom) * 64 + x / kZoom)];
                uint8_t* p = &rgb[(static_cast<size_t>(y) * w + c * (cell + kGap) + x) * 3];
                p[0] = t.r;
                p[1] = t.g;
                p[2] = t.b;
            }
        }
    }
    return WritePng(path, w, h, rgb);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--picture") {
        if (!WritePicture(argv[2])) {
            std::fprintf(stderr, "quantize_quality: cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("wrote %s: source, truncate, round, ordered, diffusion (A4R4G4B4, 4x)\n",
                    argv[2]);
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: quantize_quality [--picture out.png]\n");
        return 2;
    }
    std::vector<SImage> images = GeneratedImages();
    const std::vector<SImage> found = SystemImages();
    images.insert(images.end(), found.begin(), found.end());
    std::printf("%zu images (%zu generated, %zu from the system)\n", images.size(),
                images.size() - found.size(), found.size());

    const std::array<SVariant, 3> variants = {{{"A4R4G4B4", EPixelFormat::A4R4G4B4, false},
                                               {"A4R4G4B4 +alpha", EPixelFormat::A4R4G4B4, true},
                                               {"R5G6B5", EPixelFormat::R5G6B5, false}}};
    for (const SVariant& variant : variants) {
        std::printf("\n%s          PSNR dB   blurred RMSE   vs truncate: PSNR   blurred   ms/Mpx\n",
                    variant.name);
        double truncatePsnr = 0;
        double truncateBlurred = 0;
        for (const EQuantize rule : kRules) {
            SError error;
            double seconds = 0;
            double pixels = 0;
            for (const SImage& image : images) {
                std::vector<uint8_t> words(image.texels.size() * 2);
                // Only QuantizeTexels is timed; allocating the words, decoding and measuring stay
                // outside.
                const auto start = std::chrono::steady_clock::now();
                Graphics::QuantizeTexels(image.texels.data(), image.width, image.height,
                                         variant.format, rule, variant.alpha, words.data());
                seconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                pixels += static_cast<double>(image.texels.size());
                Measure(image, Decoded(words, variant.format), variant.alpha,
                        variant.format == EPixelFormat::A4R4G4B4, error);
            }
            // The mean is over all samples of all images together, so a large picture weighs more
            // than a small one.
            const double mse = error.squared / error.count;
            // 255 is the peak of the 8-bit source: a mean squared error of 65 gives about 30 dB,
            // and a tenth of that error gives 10 dB more.
            const double psnr = 10 * std::log10(255.0 * 255.0 / mse);
            const double blurred = std::sqrt(error.blurredSquared / error.count);
            // Stored before the line is printed, so the row for Truncate compares with itself and
            // shows 0.00 and 1.00.
            if (rule == EQuantize::Truncate) {
                truncatePsnr = psnr;
                truncateBlurred = blurred;
            }
            // The PSNR column is a difference in dB, better when positive; the blurred column is a
            // ratio, better below 1. In the last column, 0.01 s for 2 million texels shows as 5
            // ms.
            std::printf("  %-10s %10.2f %14.3f %17.2f %9.2f %8.2f\n", Graphics::QuantizeName(rule),
                        psnr, blurred, psnr - truncatePsnr, blurred / truncateBlurred,
                        seconds * 1000 / (pixels / 1e6));
        }
    }
    return 0;
}

// Draws the sample source images: a small interface set (buttons, icons, a panel, three
// animations and one picture too big for a texture) and a large-image set (pictures bigger
// than one texture). Usage: zentab_make_samples <directory>; writes <directory>/interface
// and <directory>/large as 32-bit TGA files with alpha.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws pictures from formulas: each shape is a function giving a signed distance in pixels,
// negative inside, and each paint is a colour or a function of position. CPicture::Paint turns
// distance into coverage with Cover and blends with Over, so later calls lie on top of earlier
// ones. The drawing functions return finished pictures, which main collects with their paths and
// then saves. Coordinates start at the top left with y growing downwards, and colours are floats
// from 0 to 1 with alpha not multiplied in.
struct SColor {
    float r = 0, g = 0, b = 0, a = 0;
};

// The clamp lets callers pass a t outside 0..1: a gradient simply holds its end colour there, as
// the sky in Landscape does below 70% of the height.
SColor Mix(const SColor& x, const SColor& y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

/// Paints c over d with coverage k (0..1).
SColor Over(const SColor& d, const SColor& c, float k) {
    const float a = c.a * std::clamp(k, 0.0f, 1.0f);
    const float outA = a + d.a * (1 - a);
    // Both layers are fully transparent here; without this exit the division below would be 0 / 0.
    if (outA <= 0) {
        return {};
    }
    // Each colour is weighted by its alpha and the sum divided by the resulting alpha, since
    // pixels are stored unmultiplied. White at alpha 0.5 over black at alpha 0.5 gives outA = 0.75
    // and a grey of 0.5 / 0.75 = 0.67.
    return {(c.r * a + d.r * d.a * (1 - a)) / outA, (c.g * a + d.g * d.a * (1 - a)) / outA,
            (c.b * a + d.b * d.a * (1 - a)) / outA, outA};
}

/// Coverage of a shape from its signed distance (negative inside), one pixel of smoothing.
float Cover(float distance) {
    // A distance of -0.5 or less gives 1, 0 gives 0.5, and 0.5 or more gives 0.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// Measures from an inner box shrunk by r on every side, then subtracts r to round the corners. The
// hypot term counts outside that box and the min term inside it. For a box from 0 to 10 with r =
// 2, the centre gives qx = qy = -3 and so -3 - 2 = -5, the distance to the nearest edge. r must
// not exceed half the shorter side.
float RoundRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float qx = std::fabs(x - (x0 + x1) / 2) - ((x1 - x0) / 2 - r);
    const float qy = std::fabs(y - (y0 + y1) / 2) - ((y1 - y0) / 2 - r);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
           r;
}

// Projects the point on the line and clamps t to the ends, which gives the stroke round caps. The
// two ends must differ, or the division is by zero. width is the full thickness, hence the half.
float Segment(float x, float y, float ax, float ay, float bx, float by, float width) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t) - width / 2;
}

// A canvas that starts fully transparent, because SColor defaults to zeros. What is never painted
// therefore stays transparent in the saved file.
class CPicture {
public:
    CPicture(int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h) {}

    /// Paints every pixel centre for which shape gives a coverage, in colour (x, y).
    void Paint(const std::function<float(float, float)>& distance,
               const std::function<SColor(float, float)>& colour) {
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                // Samples at the pixel centre, so a shape edge on a whole coordinate falls exactly
                // between two pixels and stays sharp.
                const float fx = x + 0.5f, fy = y + 0.5f;
                const float k = Cover(distance(fx, fy));
                // Pixels outside the shape skip both the colour function and the blend.
                if (k > 0) {
                    SColor& p = pixels_[static_cast<size_t>(y) * w_ + x];
                    p = Over(p, colour(fx, fy), k);
                }
            }
        }
    }
    void Paint(const std::function<float(float, float)>& distance, const SColor& colour) {
        Paint(distance, [colour](float, float) { return colour; });
    }
    // A constant distance of -1 gives full coverage everywhere. The colour still goes through
    // Over, so a translucent one would let earlier paint show.
    void Fill(const std::function<SColor(float, float)>& colour) {
        Paint([](float, float) { return -1.0f; }, colour);
    }

    bool Save(const std::filesystem::path& path) const {
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        if (!f) {
            return false;
        }
        // An uncompressed true-colour header: width and height are little-endian, so 600 is stored
        // as 58 02 and neither side may exceed 65535. The last two bytes give 32 bits per pixel, 8
        // of them alpha; the origin bits in the final byte are clear, which means bottom left and
        // requires the row order below.
        const uint8_t header[18] = {0,
                                    0,
                                    2,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<uint8_t>(w_),
                                    static_cast<uint8_t>(w_ >> 8),
                                    static_cast<uint8_t>(h_),
                                    static_cast<uint8_t>(h_ >> 8),
                                    32,
                                    8};
        std::fwrite(header, 1, sizeof header, f);
        std::vector<uint8_t> row(static_cast<size_t>(w_) * 4);
        // Bottom row first, as TGA files store them.
        for (int y = h_ - 1; y >= 0; --y) {
            for (int x = 0; x < w_; ++x) {
                const SColor& p = pixels_[static_cast<size_t>(y) * w_ + x];
                auto byte = [](float v) {
                    // Clamping comes before the cast, which would otherwise wrap. Rounding goes to
                    // the nearest step: 0.5 * 255 = 127.5 becomes 128.
                    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
                };
                // TGA stores the channels as blue, green, red, alpha.
                row[x * 4 + 0] = byte(p.b);
                row[x * 4 + 1] = byte(p.g);
                row[x * 4 + 2] = byte(p.r);
                row[x * 4 + 3] = byte(p.a);
            }
            std::fwrite(row.data(), 1, row.size(), f);
        }
        return std::fclose(f) == 0;
    }

private:
    int w_;
    int h_;
    // Row by row from the top, pixel (x, y) at y * w_ + x. Paint and Save both depend on this
    // layout.
    std::vector<SColor> pixels_;
};

constexpr float kPi = 3.14159265f;
const SColor kWhite{1, 1, 1, 1};
const SColor kShadow{0, 0, 0, 0.35f};

// Layers go from back to front: a shadow set slightly down and right, the body with a vertical
// gradient, a pale gloss on the upper half, then the mark. The highlight's radius of 6 fits a
// height of 32 exactly, where that box is 12 high; a lower button would need a smaller radius.
CPicture Button(int w, int h, SColor top, SColor bottom, bool check) {
    CPicture p(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    p.Paint([=](float x, float y) { return RoundRect(x, y, 2, 3, W - 1, H - 1, 8); }, kShadow);
    p.Paint([=](float x, float y) { return RoundRect(x, y, 1, 1, W - 2, H - 3, 8); },
            [=](float, float y) { return Mix(top, bottom, y / H); });
    p.Paint([=](float x, float y) { return RoundRect(x, y, 4, 3, W - 5, H / 2 - 1, 6); },
            SColor{1, 1, 1, 0.25f});
    const float cx = W / 2, cy = H / 2 - 1, s = H * 0.22f;
    if (check) {
        p.Paint(
            [=](float x, float y) {
                // The smaller of two distances is the union of the strokes, so the tick is painted
                // as one shape and its joint is not blended twice.
                return std::min(
                    Segment(x, y, cx - s, cy, cx - s * 0.2f, cy + s * 0.8f, 4),
                    Segment(x, y, cx - s * 0.2f, cy + s * 0.8f, cx + s * 1.2f, cy - s, 4));
            },
            kWhite);
    } else {
        p.Paint(
            [=](float x, float y) {
                return std::min(Segment(x, y, cx - s, cy - s, cx + s, cy + s, 4),
                                Segment(x, y, cx - s, cy + s, cx + s, cy - s, 4));
            },
            kWhite);
    }
    return p;
}

CPicture Heart(int size) {
    CPicture p(size, size);
    const float s = static_cast<float>(size);
    p.Paint(
        [=](float x, float y) {
            // The heart curve (u^2 + v^2 - 1)^3 = u^2 v^3, v pointing up.
            const float u = (x - s / 2) / (s * 0.36f), v = (s * 0.45f - y) / (s * 0.36f);
            const float f = std::pow(u * u + v * v - 1, 3.0f) - u * u * v * v * v;
            // f is the value of the curve's equation, not a distance in pixels. Its sign is right,
            // negative inside, and the factor scales it with the picture size so that the edge
            // stays narrow when Cover smooths it.
            return f * s * 0.15f;
        },
        [=](float, float y) {
            return Mix(SColor{1, 0.35f, 0.45f, 1}, SColor{0.7f, 0, 0.1f, 1}, y / s);
        });
    return p;
}

CPicture Star(int size, SColor colour) {
    CPicture p(size, size);
    const float c = size / 2.0f, outer = size * 0.47f, inner = size * 0.2f;
    p.Paint(
        [=](float x, float y) {
            const float sector = 2 * kPi / 5;
            // Adding a quarter turn makes straight up angle 0, which puts a tip there. The extra
            // 10 * pi is five whole turns, so it moves nothing but keeps the value positive, as
            // fmod would return negative remainders otherwise.
            const float angle = std::atan2(y - c, x - c) + kPi / 2 + 10 * kPi;
            const float tip = std::fabs(std::fmod(angle, sector) / sector - 0.5f) * 2; // 1 at a tip
            // The star's radius depends on direction, and squaring tip pulls the sides inwards. At
            // size 32 it runs from 6.4 between points to 15.04 at a tip, with 8.56 halfway. The
            // result is measured along the ray from the centre, not to the nearest edge.
            return std::hypot(x - c, y - c) - (inner + (outer - inner) * tip * tip);
        },
        colour);
    return p;
}

CPicture Coin(int size) {
    CPicture p(size, size);
    const float c = size / 2.0f, r = size * 0.45f;
    p.Paint([=](float x, float y) { return Circle(x, y, c, c, r); }, SColor{0.75f, 0.55f, 0.1f, 1});
    p.Paint([=](float x, float y) { return Circle(x, y, c, c, r - 2.5f); },
            [=](float x, float y) {
                // A diagonal gradient: x + y runs from 0 at the top left to 2 * size at the bottom
                // right.
                return Mix(SColor{1, 0.9f, 0.4f, 1}, SColor{0.85f, 0.6f, 0.1f, 1},
                           (x + y) / (2 * size));
            });
    p.Paint([=](float x, float y) { return Circle(x, y, c - r * 0.35f, c - r * 0.35f, r * 0.18f); },
            SColor{1, 1, 0.9f, 0.8f});
    return p;
}

// Leaves margin pixels transparent around the panel. The dark base is opaque and shows as a
// 3-pixel rim; the face over it has alpha 0.95, yet the blend over an opaque base stays opaque and
// is only slightly darkened.
CPicture Panel(int w, int h, int margin) {
    CPicture p(w, h);
    const float m = static_cast<float>(margin), W = static_cast<float>(w),
                H = static_cast<float>(h);
    p.Paint([=](float x, float y) { return RoundRect(x, y, m, m, W - m, H - m, 10); },
            SColor{0.15f, 0.2f, 0.35f, 1});
    p.Paint(
        [=](float x, float y) { return RoundRect(x, y, m + 3, m + 3, W - m - 3, H - m - 3, 8); },
        [=](float, float y) {
            return Mix(SColor{0.35f, 0.45f, 0.7f, 0.95f}, SColor{0.2f, 0.25f, 0.45f, 0.95f}, y / H);
        });
    p.Paint(
        [=](float x, float y) { return RoundRect(x, y, m + 10, m + 10, W - m - 10, m + 24, 4); },
        SColor{1, 1, 1, 0.2f});
    return p;
}

CPicture Arrow(int size, bool right) {
    CPicture p(size, size);
    const float s = static_cast<float>(size);
    // The left arrow mirrors the right one: at size 24 the tip is at x = 19.2 or 4.8 and the back
    // ends at 7.2 or 16.8.
    const float tip = right ? s * 0.8f : s * 0.2f, back = right ? s * 0.3f : s * 0.7f;
    p.Paint(
        [=](float x, float y) {
            return std::min({Segment(x, y, back, s * 0.2f, tip, s / 2, 5),
                             Segment(x, y, back, s * 0.8f, tip, s / 2, 5)});
        },
        SColor{0.95f, 0.85f, 0.3f, 1});
    return p;
}

CPicture SpinnerFrame(int size, int frame, int frames) {
    CPicture p(size, size);
    const float c = size / 2.0f, r = size * 0.34f;
    for (int i = 0; i < frames; ++i) {
        const float angle = 2 * kPi * i / frames;
        // How many steps dot i trails the leading dot. Adding frames keeps the remainder from
        // going negative: in frame 1 of 8, dot 3 has age (1 - 3 + 8) % 8 = 6 and brightness 0.25.
        // The wrap also lets the last frame lead smoothly into the first.
        const int age = (frame - i + frames) % frames;
        const float bright = 1.0f - age / static_cast<float>(frames);
        p.Paint(
            [=](float x, float y) {
                return Circle(x, y, c + r * std::cos(angle), c + r * std::sin(angle), size * 0.09f);
            },
            SColor{0.1f, 0.25f + 0.5f * bright, 0.95f, 0.3f + 0.7f * bright});
    }
    return p;
}

CPicture BallFrame(int w, int h, int frame, int frames) {
    CPicture p(w, h);
    // t stops short of 1, at 5/6 for six frames, so the loop returns to frame 0 without showing
    // the ground position twice.
    const float t = static_cast<float>(frame) / frames;
    const float radius = w * 0.4f;
    const float bottom = h - radius - 3;
    // The half sine wave lifts the ball from bottom to its peak and back. At 24 by 48 the radius
    // is 9.6 and cy goes from 35.4 in frame 0 to 10.6 in frame 3, one pixel clear of the top.
    const float cy = bottom - (bottom - radius - 1) * std::sin(t * kPi);
    const float squash = frame == 0 ? 0.8f : 1.0f;
    p.Paint(
        [=](float x, float y) {
            // Stretching y threefold around h - 2 makes the circle an ellipse a third as tall as
            // it is wide. It is painted before the ball, which covers it on landing.
            return Circle(x, (y - (h - 2)) * 3 + (h - 2), w / 2.0f, h - 2.0f, radius * 0.8f);
        },
        SColor{0, 0, 0, 0.3f});
    p.Paint(
        [=](float x, float y) { return Circle(x, (y - cy) / squash + cy, w / 2.0f, cy, radius); },
        [=](float x, float y) {
            return Mix(SColor{1, 0.6f, 0.6f, 1}, SColor{0.8f, 0.1f, 0.1f, 1},
                       std::hypot(x - w * 0.35f, y - (cy - radius * 0.4f)) / (radius * 1.6f));
        });
    return p;
}

CPicture FlameFrame(int w, int h, int frame) {
    CPicture p(w, h);
    // Frames 0 to 3 give a sway of 0, 1.5, 0 and -1.5 pixels, a full cycle, so four frames loop
    // without a jump.
    const float sway = std::sin(frame * kPi / 2) * 1.5f;
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    // Builds the distance function of one tongue. The inner lambda copies scale and the sizes, so
    // it stays valid after this call returns. All tongues share the base line, and a smaller scale
    // makes them shorter and narrower, so they are painted from largest to smallest.
    auto flame = [=](float scale) {
        return [=](float x, float y) {
            const float v = (H - 2 - y) / (H * 0.85f * scale); // 0 at the base, 1 at the tip
            // The max keeps the first root real above the tip. Below the base the second root
            // takes a negative value and gives NaN, so width may be used only where v is within
            // 0..1.
            const float width = W * 0.42f * scale * std::sqrt(std::max(0.0f, 1 - v)) *
                                (v < 0.25f ? std::sqrt(v / 0.25f) : 1.0f);
            const float cx = W / 2 + sway * v;
            // Outside the tongue's height the result is at least 1, which Cover turns into no
            // paint, and width is not read.
            return (v < 0 || v > 1) ? 1.0f + std::fabs(v) : std::fabs(x - cx) - width;
        };
    };
    p.Paint(flame(1.0f), SColor{0.9f, 0.25f, 0.05f, 0.9f});
    p.Paint(flame(0.65f), SColor{1, 0.7f, 0.1f, 1});
    p.Paint(flame(0.35f), SColor{1, 1, 0.7f, 1});
    return p;
}

CPicture Banner(int w, int h) {
    CPicture p(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    p.Paint([=](float x, float y) { return RoundRect(x, y, 0, 0, W, H, 14); },
            [=](float x, float) {
                return Mix(SColor{0.5f, 0.1f, 0.6f, 1}, SColor{0.1f, 0.4f, 0.8f, 1}, x / W);
            });
    for (int i = 0; i < 5; ++i) {
        const float cx = W * (0.15f + 0.175f * i);
        // The dots grow more solid from left to right, with alpha from 0.3 to 0.78.
        p.Paint([=](float x, float y) { return Circle(x, y, cx, H / 2, H * 0.22f); },
                SColor{1, 1, 1, 0.3f + 0.12f * i});
    }
    return p;
}

// Paints from far to near: sky, moon and stars or sun and clouds, far hills, near hill, trees. The
// order matters, because each layer hides what lies behind it.
CPicture Landscape(int w, int h, bool night) {
    CPicture p(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const SColor skyTop = night ? SColor{0.02f, 0.03f, 0.12f, 1} : SColor{0.25f, 0.5f, 0.9f, 1};
    const SColor skyLow = night ? SColor{0.1f, 0.12f, 0.3f, 1} : SColor{0.75f, 0.88f, 1, 1};
    p.Fill([=](float, float y) { return Mix(skyTop, skyLow, y / (H * 0.7f)); });
    if (night) {
        for (int i = 0; i < 60; ++i) {
            // The remainders scatter the stars without a random generator, so every run draws the
            // same picture. At a width of 300, star 7 lands at 681.17 - 600 = 81.17.
            const float sx = std::fmod(i * 97.31f, W), sy = std::fmod(i * 41.7f, H * 0.55f);
            p.Paint([=](float x, float y) { return Circle(x, y, sx, sy, 0.6f + (i % 3) * 0.3f); },
                    SColor{1, 1, 0.9f, 0.9f});
        }
        p.Paint(
            [=](float x, float y) {
                // The larger of one distance and another negated cuts the second circle out of the
                // first, leaving a crescent.
                return std::max(Circle(x, y, W * 0.8f, H * 0.2f, H * 0.09f),
                                -Circle(x, y, W * 0.8f + H * 0.04f, H * 0.18f, H * 0.08f));
            },
            SColor{1, 1, 0.85f, 1});
    } else {
        p.Paint([=](float x, float y) { return Circle(x, y, W * 0.9f, H * 0.13f, H * 0.08f); },
                SColor{1, 0.95f, 0.6f, 1});
        for (int i = 0; i < 3; ++i) {
            const float cx = W * (0.15f + 0.3f * i), cy = H * (0.15f + 0.07f * (i % 2));
            p.Paint(
                [=](float x, float y) {
                    // Joined into one shape so that the overlaps of the three puffs are not
                    // blended twice and do not look denser than the rest of the cloud.
                    return std::min({Circle(x, y, cx, cy, H * 0.05f),
                                     Circle(x, y, cx + H * 0.06f, cy - H * 0.02f, H * 0.06f),
                                     Circle(x, y, cx + H * 0.12f, cy, H * 0.045f)});
                },
                SColor{1, 1, 1, 0.9f});
        }
    }
    const SColor farHill = night ? SColor{0.1f, 0.1f, 0.2f, 1} : SColor{0.45f, 0.55f, 0.7f, 1};
    const SColor nearHill = night ? SColor{0.05f, 0.12f, 0.08f, 1} : SColor{0.25f, 0.6f, 0.2f, 1};
    p.Paint(
        [=](float x, float y) {
            // The absolute sine gives three humps across the width, and the second term makes them
            // uneven. Since y grows downwards, ridge - y is negative below the ridge, so all of
            // the picture under it is filled.
            const float ridge = H * 0.55f - H * 0.18f * std::fabs(std::sin(x / W * 3 * kPi)) -
                                H * 0.05f * std::sin(x / W * 11);
            return ridge - y;
        },
        farHill);
    p.Paint(
        [=](float x, float y) { return H * 0.72f + H * 0.06f * std::sin(x / W * 2 * kPi + 1) - y; },
        [=](float, float y) {
            return Mix(nearHill, SColor{0.1f, 0.3f, 0.05f, 1}, (y - H * 0.7f) / (H * 0.3f));
        });
    for (int i = 0; i < 7; ++i) {
        // Repeats the near hill's wave at the trunk's x, with 0.74 in place of 0.72 so that the
        // foot sits slightly inside the hill. If the hill's formula changes, this must change with
        // it, or the trees float or sink.
        const float tx = W * (0.08f + 0.13f * i),
                    base = H * 0.74f + H * 0.06f * std::sin(tx / W * 2 * kPi + 1);
        p.Paint([=](float x, float y) { return Segment(x, y, tx, base, tx, base - H * 0.06f, 3); },
                SColor{0.35f, 0.2f, 0.1f, 1});
        p.Paint([=](float x, float y) { return Circle(x, y, tx, base - H * 0.09f, H * 0.045f); },
                night ? SColor{0.05f, 0.2f, 0.1f, 1} : SColor{0.1f, 0.45f, 0.15f, 1});
    }
    return p;
}

CPicture Map(int w, int h) {
    CPicture p(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    p.Fill([](float, float) { return SColor{0.85f, 0.78f, 0.6f, 1}; });
    p.Paint(
        [=](float x, float y) {
            // An ellipse 1.3 times as wide as high, its radius varied by five bulges around the
            // centre. The factor 5 must stay whole: atan2 jumps from pi to -pi on the left side,
            // and only a whole number of waves meets there without a seam.
            return std::hypot((x - W * 0.5f) / 1.3f, y - H * 0.5f) - H * 0.3f -
                   H * 0.05f * std::sin(std::atan2(y - H / 2, x - W / 2) * 5);
        },
        SColor{0.4f, 0.65f, 0.3f, 1});
    p.Paint(
        [=](float x, float y) { return Segment(x, y, W * 0.1f, H * 0.9f, W * 0.9f, H * 0.15f, 3); },
        SColor{0.6f, 0.2f, 0.15f, 0.8f});
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zentab_make_samples <directory>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path ui = root / "interface";
    const std::filesystem::path large = root / "large";
    // Creates the interface directory as well, as the parent of this one.
    std::filesystem::create_directories(ui / "animations");
    std::filesystem::create_directories(large);

    std::vector<std::pair<std::filesystem::path, CPicture>> pictures;
    pictures.emplace_back(ui / "1-button ok.tga", Button(96, 32, SColor{0.4f, 0.85f, 0.4f, 1},
                                                         SColor{0.1f, 0.5f, 0.15f, 1}, true));
    pictures.emplace_back(ui / "2-button cancel.tga", Button(96, 32, SColor{0.95f, 0.45f, 0.4f, 1},
                                                             SColor{0.6f, 0.1f, 0.1f, 1}, false));
    pictures.emplace_back(ui / "3-heart.tga", Heart(32));
    pictures.emplace_back(ui / "4-star.tga", Star(32, SColor{1, 0.85f, 0.2f, 1}));
    pictures.emplace_back(ui / "5-coin.tga", Coin(28));
    pictures.emplace_back(ui / "6-panel.tga", Panel(200, 120, 6));
    pictures.emplace_back(ui / "7-arrow left.tga", Arrow(24, false));
    pictures.emplace_back(ui / "8-arrow right.tga", Arrow(24, true));
    // Too wide for one texture: the build reports it and leaves it out.
    pictures.emplace_back(ui / "9-title banner.tga", Banner(320, 64));
    // The loop count and the last argument must agree, as SpinnerFrame spaces its dots and wraps
    // their ages by it. BallFrame below needs the same match for its jump to close.
    for (int i = 0; i < 8; ++i) {
        pictures.emplace_back(ui / "animations" / ("10a8_" + std::to_string(i) + "-spinner.tga"),
                              SpinnerFrame(32, i, 8));
    }
    for (int i = 0; i < 6; ++i) {
        pictures.emplace_back(ui / "animations" / ("11a6_" + std::to_string(i) + "-ball.tga"),
                              BallFrame(24, 48, i, 6));
    }
    for (int i = 0; i < 4; ++i) {
        pictures.emplace_back(ui / "animations" / ("12a4_" + std::to_string(i) + "-flame.tga"),
                              FlameFrame(20, 32, i));
    }
    pictures.emplace_back(large / "1-valley.tga", Landscape(600, 400, false));
    pictures.emplace_back(large / "2-night.tga", Landscape(300, 200, true));
    pictures.emplace_back(large / "3-map.tga", Map(200, 150));

    for (const auto& [path, picture] : pictures) {
        // Stops at the first file that cannot be saved; those already written stay in place.
        if (!picture.Save(path)) {
            std::fprintf(stderr, "zentab_make_samples: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    std::printf("%zu sample images in %s\n", pictures.size(), root.string().c_str());
    return 0;
}

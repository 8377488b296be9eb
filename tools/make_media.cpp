// Draws the game's pictures: the blob's faces and the two looks of its body.
//
//   make_media [output-dir]     (default "media")
//
// Shapes are signed distance fields with one pixel of anti-aliasing, composited
// front to back in premultiplied RGBA; the output is deterministic.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "png_io.h"

namespace {

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
double Len(Vec a) {
    return std::sqrt(Dot(a, a));
}

struct Color {
    double r, g, b;
};

/// Signed distance in pixels from a point to a shape: negative inside.
using Shape = std::function<double(Vec)>;

Shape Circle(Vec c, double r) {
    return [=](Vec p) { return Len(p - c) - r; };
}

// Close enough to a true distance for shapes this round.
Shape Ellipse(Vec c, double rx, double ry) {
    return [=](Vec p) {
        Vec q{(p.x - c.x) / rx, (p.y - c.y) / ry};
        return (Len(q) - 1) * std::min(rx, ry);
    };
}

// A stroke from a to b whose half-width goes from ra to rb.
Shape Stroke(Vec a, Vec b, double ra, double rb) {
    return [=](Vec p) {
        Vec ab = b - a;
        double t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0, 1.0);
        return Len(p - (a + ab * t)) - (ra + (rb - ra) * t);
    };
}

Shape Box(Vec c, Vec half, double round) {
    return [=](Vec p) {
        Vec d{std::fabs(p.x - c.x) - half.x + round, std::fabs(p.y - c.y) - half.y + round};
        Vec out{std::max(d.x, 0.0), std::max(d.y, 0.0)};
        return Len(out) + std::min(std::max(d.x, d.y), 0.0) - round;
    };
}

// A circular arc of the given stroke half-width, angles in degrees (y down).
Shape Arc(Vec c, double r, double from, double to, double half) {
    std::vector<Vec> pts;
    const int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        double a = (from + (to - from) * i / steps) * M_PI / 180;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return [=](Vec p) {
        double d = 1e9;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            d = std::min(d, Stroke(pts[i], pts[i + 1], half, half)(p));
        return d;
    };
}

Shape Intersect(Shape a, Shape b) {
    return [=](Vec p) { return std::max(a(p), b(p)); };
}
Shape Grow(Shape a, double by) {
    return [=](Vec p) { return a(p) - by; };
}
Shape HalfPlaneBelow(double y) {
    return [=](Vec p) { return y - p.y; };
}

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 4, 0.0) {}

    /// Paints colour over whatever is there, where the shape covers.
    void Fill(const Shape& s, Color c, double alpha = 1) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                double cover = std::clamp(0.5 - s({x + 0.5, y + 0.5}), 0.0, 1.0) * alpha;
                if (cover <= 0) continue;
                double* p = &px_[(size_t(y) * w_ + x) * 4];
                p[0] = c.r * cover + p[0] * (1 - cover);
                p[1] = c.g * cover + p[1] * (1 - cover);
                p[2] = c.b * cover + p[2] * (1 - cover);
                p[3] = cover + p[3] * (1 - cover);
            }
    }
    /// A shape with a dark border of the given width around it.
    void FillOutlined(const Shape& s, Color c, double border, Color edge) {
        Fill(Grow(s, border), edge);
        Fill(s, c);
    }
    /// Sets every pixel from a function of its centre (straight RGB, alpha 1).
    void Paint(const std::function<Color(Vec)>& f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                Color c = f({x + 0.5, y + 0.5});
                double* p = &px_[(size_t(y) * w_ + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 1;
            }
    }
    void MirrorX() {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_ / 2; ++x)
                for (int k = 0; k < 4; ++k)
                    std::swap(px_[(size_t(y) * w_ + x) * 4 + k],
                              px_[(size_t(y) * w_ + (w_ - 1 - x)) * 4 + k]);
    }
    /// Copies into a pixmap at (ox, oy), straight alpha, 8 bits.
    void Into(sm::Pixmap& out, int ox, int oy) const {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const double* p = &px_[(size_t(y) * w_ + x) * 4];
                uint8_t* q = &out.rgba[(size_t(y + oy) * out.width + x + ox) * 4];
                double a = p[3];
                for (int k = 0; k < 3; ++k)
                    q[k] = a > 0 ? uint8_t(std::lround(std::clamp(p[k] / a, 0.0, 1.0) * 255)) : 0;
                q[3] = uint8_t(std::lround(std::clamp(a, 0.0, 1.0) * 255));
            }
    }

private:
    int w_, h_;
    std::vector<double> px_;
};

Color Rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

const Color kInk = Rgb(18, 16, 28);
const Color kWhite = Rgb(255, 255, 255);

// ------------------------------------------------------------------ faces

enum class Mood { Calm, Rolling, Straining };

// One 64 x 64 face looking right (or straight ahead when calm). Shown at half
// size over the body, so strokes are thick and shapes few.
Canvas DrawFace(Mood mood) {
    Canvas c(64, 64);
    const double eyeY = mood == Mood::Straining ? 27 : 25;
    const double eyeRx = mood == Mood::Rolling ? 9 : 8.5;
    const double eyeRy = mood == Mood::Rolling ? 11 : mood == Mood::Straining ? 6 : 9.5;
    const double look = mood == Mood::Calm ? 0 : mood == Mood::Rolling ? 4.5 : 3.5;
    const double pupilR = mood == Mood::Straining ? 4 : 4.8;

    for (double ex : {21.0, 43.0}) {
        Shape eye = Ellipse({ex, eyeY}, eyeRx, eyeRy);
        c.FillOutlined(eye, kWhite, 3, kInk);
        Vec pupil{ex + look, eyeY + (mood == Mood::Calm ? 1.5 : 0)};
        c.Fill(Intersect(Circle(pupil, pupilR), eye), kInk);
        c.Fill(Intersect(Circle(pupil + Vec{-1.6, -1.8}, 1.5), eye), kWhite);
    }

    switch (mood) {
        case Mood::Calm:
            c.Fill(Arc({32, 35}, 12, 35, 145, 2.2), kInk);
            break;
        case Mood::Rolling: {
            // Raised brows and a wide open grin, pulled toward the way it rolls.
            c.Fill(Arc({21, 16}, 9, 215, 325, 1.8), kInk);
            c.Fill(Arc({43, 16}, 9, 215, 325, 1.8), kInk);
            Shape mouth = Intersect(Ellipse({35, 40}, 12, 11), HalfPlaneBelow(40));
            c.FillOutlined(mouth, Rgb(120, 24, 40), 2.5, kInk);
            c.Fill(Intersect(Circle({38, 52}, 6.5), mouth), Rgb(240, 110, 130));
            c.Fill(Intersect(mouth, [](Vec p) { return p.y - 43.5; }), kWhite);
            break;
        }
        case Mood::Straining: {
            // Brows pulled down to the middle, teeth clenched, a drop of sweat
            // flying off behind.
            c.Fill(Stroke({11, 14}, {28, 20}, 2.6, 2.0), kInk);
            c.Fill(Stroke({36, 20}, {53, 14}, 2.0, 2.6), kInk);
            Shape teeth = Box({34, 45}, {12.5, 6}, 3);
            c.FillOutlined(teeth, kWhite, 2.5, kInk);
            c.Fill(Intersect(teeth, Stroke({21, 45}, {47, 45}, 0.8, 0.8)), kInk);
            for (double x : {28.0, 34.0, 40.0})
                c.Fill(Intersect(teeth, Stroke({x, 38}, {x, 52}, 0.8, 0.8)), kInk);
            Shape drop = [](Vec p) {
                return std::min(Circle({7, 16}, 3.6)(p), Stroke({7, 16}, {9.5, 8}, 3.6, 0.3)(p));
            };
            c.FillOutlined(drop, Rgb(150, 215, 255), 1.5, kInk);
            break;
        }
    }
    return c;
}

sm::Pixmap Faces() {
    sm::Pixmap strip;
    strip.width = 320;
    strip.height = 64;
    strip.rgba.assign(size_t(320) * 64 * 4, 0);
    // Calm, rolling right, rolling left, straining right, straining left.
    DrawFace(Mood::Calm).Into(strip, 0, 0);
    Canvas rolling = DrawFace(Mood::Rolling);
    rolling.Into(strip, 64, 0);
    rolling.MirrorX();
    rolling.Into(strip, 128, 0);
    Canvas straining = DrawFace(Mood::Straining);
    straining.Into(strip, 192, 0);
    straining.MirrorX();
    straining.Into(strip, 256, 0);
    return strip;
}

// ------------------------------------------------------------------ bodies

struct Normal {
    double x, y, z;
};

// The body texture: a disc filling the picture on black, which the game masks out.
// Inside the disc no pixel is pure black.
sm::Pixmap Sphere(const std::function<Color(Normal)>& shade) {
    const int size = 128;
    const double r = size / 2.0;
    Canvas c(size, size);
    c.Paint([&](Vec p) {
        double nx = (p.x - r) / r, ny = (p.y - r) / r, rr = nx * nx + ny * ny;
        if (rr > 1) return Color{0, 0, 0};
        Color k = shade({nx, ny, std::sqrt(1 - rr)});
        const double floor = 6 / 255.0;
        return Color{std::clamp(k.r, floor, 1.0), std::clamp(k.g, floor, 1.0),
                     std::clamp(k.b, floor, 1.0)};
    });
    sm::Pixmap out;
    out.width = out.height = size;
    out.rgba.assign(size_t(size) * size * 4, 0);
    c.Into(out, 0, 0);
    return out;
}

double Lambert(Normal n, Normal l) {
    double len = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    return std::max(0.0, (n.x * l.x + n.y * l.y + n.z * l.z) / len);
}

double Specular(Normal n, Normal l, double power) {
    // Half vector between the light and a viewer straight in front.
    Normal h{l.x, l.y, l.z + std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z)};
    return std::pow(Lambert(n, h), power);
}

const Normal kLight{-0.55, -0.65, 0.75};

// Soft green jelly: light through the body makes the rim glow, one wet highlight.
Color Jelly(Normal n) {
    const Color base = Rgb(70, 205, 150);
    double diffuse = 0.45 + 0.55 * Lambert(n, kLight);
    double rim = std::pow(1 - n.z, 2.0) * 0.35;
    double glow = std::pow(std::max(0.0, 0.3 * n.x + 0.6 * n.y + 0.3), 2.0) * 0.25;
    double shine = Specular(n, kLight, 60) * 0.9 + Specular(n, {-0.3, -0.4, 0.9}, 8) * 0.12;
    return {base.r * diffuse + rim * 0.45 + glow * 0.2 + shine,
            base.g * diffuse + rim * 0.95 + glow * 0.9 + shine,
            base.b * diffuse + rim * 0.75 + glow * 0.6 + shine};
}

// Polished gold: the surroundings reflected as a bright sky over a dark horizon.
Color Metal(Normal n) {
    const Color gold = Rgb(240, 190, 80);
    // Reflection of a viewer's ray; its y decides sky or ground.
    double ry = 2 * n.z * n.y;
    double sky = 0.55 + 0.45 * std::clamp(-ry, 0.0, 1.0);
    double ground = 0.32 + 0.5 * std::pow(std::clamp(ry - 0.2, 0.0, 1.0), 1.5);
    double t = std::clamp((ry - 0.2) * 6, 0.0, 1.0);  // a sharp horizon below the middle
    double env = sky * (1 - t) + ground * t;
    double light = 0.35 + 0.65 * Lambert(n, kLight);
    double shine = Specular(n, kLight, 90) + Specular(n, kLight, 12) * 0.25;
    double edge = std::pow(1 - n.z, 3.0) * 0.3;
    double k = env * light;
    return {gold.r * k + shine + edge * 0.5, gold.g * k + shine + edge * 0.45,
            gold.b * k + shine * 0.9 + edge * 0.3};
}

bool Save(const sm::Pixmap& p, const std::string& path) {
    if (sm::PngSave(p, path, 9)) {
        std::printf("wrote %s (%d x %d)\n", path.c_str(), p.width, p.height);
        return true;
    }
    std::fprintf(stderr, "make_media: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "media";
    bool ok = Save(Faces(), dir + "/faces.png");
    ok = Save(Sphere(Jelly), dir + "/sphere.png") && ok;
    ok = Save(Sphere(Metal), dir + "/sphere4.png") && ok;
    return ok ? 0 : 1;
}

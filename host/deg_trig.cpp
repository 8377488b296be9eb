#include "deg_trig.h"

#include <cmath>

namespace sm {

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
}

double SinDeg(double degrees) {
    return std::sin(degrees * kDegToRad);
}
double CosDeg(double degrees) {
    return std::cos(degrees * kDegToRad);
}
double Atan2Deg(double y, double x) {
    return std::atan2(y, x) / kDegToRad;
}

double SinDegQuarterExact(double degrees) {
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0) turn += 360.0;
    if (turn == 0) return 0;
    if (turn == 90) return 1;
    if (turn == 180) return 0;
    if (turn == 270) return -1;
    return std::sin(turn * kDegToRad);
}
double CosDegQuarterExact(double degrees) {
    return SinDegQuarterExact(degrees + 90.0);
}

}  // namespace sm

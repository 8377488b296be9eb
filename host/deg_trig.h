#pragma once
/// Degree trigonometry, in two variants that give different bits. Stored results
/// depend on each, so neither stands in for the other.
namespace sm {

/// Plain: the radian function of degrees * pi / 180, in double. The simulation's
/// arithmetic (and the game's): every stored hash depends on its exact bits.
double SinDeg(double degrees);
double CosDeg(double degrees);
double Atan2Deg(double y, double x);

/// Exact at whole quarter turns: the angle is first brought into [0, 360), and 0,
/// 90, 180 and 270 give 0 and +-1 exactly, so an unrotated or right-angled primitive
/// lands on the same pixels as an axis-aligned one. The drawing transforms' variant.
double SinDegQuarterExact(double degrees);
double CosDegQuarterExact(double degrees);

}  // namespace sm

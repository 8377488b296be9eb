#pragma once
// The game's built-in course as data: the lifts' parameters and the scenery
// polygons, in the order the game creates them. The game builds its level from it;
// the zone rain falls on it.
#include <vector>

namespace sm::scenes {

struct LiftDef {
    float h, x, y, rate, range;
    int style;
};

// Rates are the floats nearest 0.05 and 0.15 degrees per millisecond: periods of
// 7.2 s and 2.4 s.
inline const LiftDef kLifts[] = {
    {450, 1900, 775, 0.05f, 100, 0}, {100, 1700, 700, 0.15f, 25, 0}, {100, 1500, 700, 0.15f, 25, 1},
    {100, 1300, 700, -0.15f, 25, 0}, {150, 900, 650, 0.15f, 25, 0},  {200, 700, 600, 0.15f, 25, 1},
    {250, 500, 550, -0.15f, 25, 0},  {250, 0, 400, -0.05f, 75, 0},
};

// Every polygon runs clockwise on the screen except the eleventh.
inline const std::vector<std::vector<float>> kScenery = {
    {0, 875, 100, 875, 299, 1074, 0, 1074},
    {175, 875, 500, 875, 500, 974, 274, 974},
    {600, 875, 700, 875, 700, 974, 600, 974},
    {800, 875, 900, 875, 900, 974, 800, 974},
    {1000, 875, 1050, 875, 1249, 1074, 1000, 1074},
    {1125, 875, 1300, 875, 1300, 974, 1224, 974},
    {1400, 875, 1500, 875, 1500, 974, 1400, 974},
    {1600, 875, 1700, 875, 1700, 974, 1600, 974},
    {1800, 875, 1900, 875, 1900, 1024, 1800, 1024},
    {2000, 450, 500,  450, 500,  375, 1550, 375,  1550, 125,
     1750, 125, 1900, 275, 2048, 275, 2048, 1024, 2000, 1024},
    {0,   775, 1000, 775, 1000, 725, 800, 725, 700, 675,
     600, 675, 500,  625, 400,  625, 100, 475, 0,   475},
    {175, 325, 575, 125, 710, 125, 710, 325, 400, 325, 400, 550, 175, 437.5f},
};

}  // namespace sm::scenes

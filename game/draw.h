#pragma once
/// The game's own drawing routines: a textured triangle fan or strip, radial
/// texture coordinates for a ring of points, and polygon outlines and fills at an
/// offset. All of them draw under the host's current drawing state.
#include <vector>

#include "gfx.h"

namespace orb {

/// The smallest power of two not below n; 1 for n <= 1.
int NextPow2(int n);

/// The texture coordinate (u, v) of a rim point (x, y) about the centre (cx, cy):
/// the point's direction mapped onto the circle of radius 0.5 about (0.5, 0.5).
/// The point must differ from the centre.
void RadialTexCoord(float x, float y, float cx, float cy, float& u, float& v);

/// Draws the image's frame stretched over a triangle fan (fan != 0) or strip.
/// verts holds x, y, u, v per vertex; u and v run 0..1 over the image itself.
void DrawTexturedPoly(const std::vector<float>& verts, const sm::Image& image, int frame, int fan);

/// Draws a polygon of interleaved points with its own (0, 0) placed at (x, y):
/// filled when fill != 0, otherwise its closed outline, closing line first and half
/// a pixel up and to the left.
void DrawPolygon(const std::vector<float>& points, int fill, float x, float y);

}  // namespace orb

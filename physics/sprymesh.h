#pragma once
/// SpryMesh: a position-based (Verlet) 2D physics library. Every public class and
/// the host services they use.
#include "host.h"
#include "physics.h"
#include "mass.h"
#include "constraint.h"
#include "body.h"
#include "col_event.h"
#include "zone.h"
#include "quadtree.h"

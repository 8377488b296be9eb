#pragma once
/// SpryMesh: a position-based (Verlet) 2D physics library. Every public class and
/// the host services they use, every operation as a free function, and the
/// version (SM_VERSION).
#include "adv_body.h"
#include "appearance.h"
#include "body.h"
#include "col_event.h"
#include "constraint.h"
#include "host.h"
#include "mass.h"
#include "physics.h"
#include "procedural.h"
#include "quadtree.h"
#include "query.h"
#include "rig.h"
#include "sprymesh_version.h"
#include "zone.h"

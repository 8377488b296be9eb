// The sprymesh Python module: the library's classes as Python classes with keyword
// arguments, properties, exceptions and NumPy arrays of the world's masses. Python
// objects hold shared references, so an object lives while Python holds it.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sprymesh.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;
using namespace sm;

namespace {

using Array2 = py::array_t<float, py::array::c_style | py::array::forcecast>;

/// Every world operation acts on the current world: one on a World that was
/// replaced or freed raises RuntimeError instead of acting on another.
void Current(const TPhysics& w) {
    if (currentWorld.get() != &w)
        throw std::runtime_error("this world was replaced or freed: make a new sprymesh.World");
}

/// An (N, 2) float32 array of the active masses' positions or velocities, in the
/// order of the active-mass table.
Array2 MassArray(bool velocity) {
    std::vector<float> xy;
    xy.reserve(static_cast<size_t>(masses.Active()) * 2);
    masses.ForEach([&](const TMassPtr& m) {
        xy.push_back(velocity ? m->posX - m->oldPosX : m->posX);
        xy.push_back(velocity ? m->posY - m->oldPosY : m->posY);
    });
    Array2 out({static_cast<py::ssize_t>(xy.size() / 2), py::ssize_t{2}});
    std::copy(xy.begin(), xy.end(), out.mutable_data());
    return out;
}

/// Checks that a is (N, 2) with N the number of active masses.
const float* CheckMassArray(const Array2& a) {
    if (a.ndim() != 2 || a.shape(1) != 2 || a.shape(0) != masses.Active())
        throw py::value_error("expected an array of shape (" + std::to_string(masses.Active()) +
                              ", 2), one row per active mass");
    return a.data();
}

/// Flat x0, y0, x1, y1, ... from an (N, 2) array.
FloatArray Vertices(const Array2& a) {
    if (a.ndim() != 2 || a.shape(1) != 2) throw py::value_error("vertices must be an (N, 2) array");
    return std::make_shared<std::vector<float>>(a.data(), a.data() + a.size());
}

Array2 VerticesArray(const std::vector<float>& xy) {
    Array2 out({static_cast<py::ssize_t>(xy.size() / 2), py::ssize_t{2}});
    std::copy(xy.begin(), xy.end(), out.mutable_data());
    return out;
}

/// OSError with the library's words and the path.
[[noreturn]] void RaiseOSError(const std::string& what, const std::string& path) {
    PyErr_SetString(PyExc_OSError, (what + ": '" + path + "'").c_str());
    throw py::error_already_set();
}

/// The event's other party: a mass, a zone, or None (the world box).
py::object Other(const TColEvent& e) {
    if (auto m = std::dynamic_pointer_cast<TMass>(e.obj2)) return py::cast(m);
    if (auto z = std::dynamic_pointer_cast<TZone>(e.obj2)) return py::cast(z);
    return py::none();
}

}  // namespace

PYBIND11_MODULE(sprymesh, mod) {
    mod.doc() = "SpryMesh, a position-based (Verlet) 2D physics library";
    mod.attr("__version__") = SM_VERSION;
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();

    // Files that cannot be read or written are OSError; a stream cut short too.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const StreamError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        }
    });

    mod.attr("SOLVER_EXACT") = static_cast<int>(TPhysics::SOLVER_EXACT);
    mod.attr("SOLVER_BATCHED") = static_cast<int>(TPhysics::SOLVER_BATCHED);
    mod.attr("LINE") = static_cast<int>(TZone::LINE);
    mod.attr("LOOP") = static_cast<int>(TZone::LOOP);
    mod.attr("FILL") = static_cast<int>(TZone::FILL);
    mod.attr("HOLE") = static_cast<int>(TZone::HOLE);
    mod.attr("MASS_MASS") = static_cast<int>(TColEvent::MASS_MASS);
    mod.attr("MASS_ZONE") = static_cast<int>(TColEvent::MASS_ZONE);
    mod.attr("MASS_BOUNDS") = static_cast<int>(TColEvent::MASS_BOUNDS);
    mod.attr("MASS_CUSTOM") = static_cast<int>(TColEvent::MASS_CUSTOM);
    mod.attr("CON_BREAK") = static_cast<int>(TColEvent::CON_BREAK);

    // --- Masses -----------------------------------------------------------------
    py::class_<TMass, TMassPtr>(mod, "Mass",
                                "A point mass; it moves once a constraint in a body uses it.")
        .def(py::init([](float x, float y, float mass, float radius, float friction, int group) {
                 return TMass::Create(x, y, mass, radius, friction, group);
             }),
             py::arg("x"), py::arg("y"), py::arg("mass") = 1.0f, py::arg("radius") = 5.0f,
             py::arg("friction") = 0.5f, py::arg("group") = -1,
             "group -1 takes a fresh automatic collision group")
        .def_property("x", &TMass::GetX, [](TMass& m, float x) { m.Position(x, m.GetY()); })
        .def_property("y", &TMass::GetY, [](TMass& m, float y) { m.Position(m.GetX(), y); })
        .def_property(
            "position", [](TMass& m) { return std::make_pair(m.GetX(), m.GetY()); },
            [](TMass& m, std::pair<float, float> p) { m.Position(p.first, p.second); },
            "(x, y); setting it puts the mass there at rest")
        .def_property(
            "velocity", [](TMass& m) { return std::make_pair(m.GetVX(), m.GetVY()); },
            [](TMass& m, std::pair<float, float> v) { m.SetVelocity(v.first, v.second); },
            "(vx, vy), a displacement per step")
        .def_property("mass", &TMass::GetMass, &TMass::SetMass)
        .def_property("radius", &TMass::GetRadius, &TMass::SetRadius)
        .def_property("friction", &TMass::GetFriction, &TMass::SetFriction)
        .def_property("group", &TMass::GetColGroup, &TMass::SetColGroup)
        .def_property("name", &TMass::GetName, &TMass::SetName)
        .def_property(
            "frozen", [](TMass& m) { return m.IsFrozen() != 0; },
            [](TMass& m, bool f) { f ? m.Freeze() : m.Thaw(); })
        .def_property_readonly("active", [](TMass& m) { return m.IsActive() != 0; })
        .def_property_readonly("index", &TMass::GetIndex)
        .def("move", &TMass::Move, py::arg("dx"), py::arg("dy"))
        .def("translate", &TMass::Translate, py::arg("dx"), py::arg("dy"))
        .def("copy", &TMass::Copy)
        .def("__repr__", [](TMass& m) {
            return "Mass(" + std::to_string(m.GetX()) + ", " + std::to_string(m.GetY()) + ")";
        });

    // --- Constraints and bodies -------------------------------------------------
    py::class_<TConstraint, TConstraintPtr>(mod, "Constraint",
                                            "A distance constraint between two masses.")
        .def(py::init([](const TMassPtr& a, const TMassPtr& b, float restLength, float stiffness) {
                 if (!a || !b) throw py::value_error("a constraint needs two masses");
                 return TConstraint::Create(a, b, restLength, stiffness);
             }),
             py::arg("a"), py::arg("b"), py::arg("rest_length") = 0.0f, py::arg("stiffness") = 1.0f,
             "rest_length <= 0 takes the present distance")
        .def_property_readonly("a", &TConstraint::GetMass1)
        .def_property_readonly("b", &TConstraint::GetMass2)
        .def_property("rest_length", &TConstraint::GetRestLength, &TConstraint::SetRestLength)
        .def_property("stiffness", &TConstraint::GetStiffness, &TConstraint::SetStiffness)
        .def_property("name", &TConstraint::GetName, &TConstraint::SetName)
        .def_property_readonly("length", &TConstraint::GetLength)
        .def_property_readonly("stress", &TConstraint::GetStress)
        .def_property_readonly("angle", &TConstraint::GetAngle)
        .def_property("damping", &TConstraint::GetDamping, &TConstraint::SetDamping)
        .def_property("break_stress", &TConstraint::GetBreakStress, &TConstraint::SetBreakStress,
                      "the stress (length / rest length) past which it breaks; 0: never")
        .def_property_readonly("active", [](TConstraint& c) { return c.IsActive() != 0; });

    py::class_<TBody, TBodyPtr>(mod, "Body",
                                "Puts constraints, and with them their masses, into the world.")
        .def(py::init([] { return std::make_shared<TBody>(); }))
        .def(
            "assign", [](TBody& b, TConstraint& c) { c.Assign(b); }, py::arg("constraint"))
        .def(
            "free", [](TBody& b, TConstraint& c) { c.Free(b); }, py::arg("constraint"),
            "takes one constraint of this body out of the world")
        .def("clear", &TBody::Clear, "takes every constraint of the body out of the world")
        .def_property_readonly("constraints",
                               [](TBody& b) {
                                   auto l = b.GetConstraints();
                                   return std::vector<TConstraintPtr>(l.begin(), l.end());
                               })
        .def_property("name", &TBody::GetName, &TBody::SetName);

    // --- Advanced bodies ----------------------------------------------------------
    py::class_<TAdvBody, TBody, TAdvBodyPtr>(
        mod, "AdvBody", "Masses, constraints, images and rigs in numbered slots.")
        .def(py::init([] { return TAdvBody::Create(); }))
        .def_static(
            "load",
            [](const std::string& path, bool activate) {
                auto b = TAdvBody::Load(StreamSource(path), activate ? 1 : 0);
                if (!b) RaiseOSError("cannot load the body file", path);
                return b;
            },
            py::arg("path"), py::arg("activate") = true)
        .def(
            "save",
            [](TAdvBody& b, const std::string& path, bool backup, bool inside) {
                if (b.Save(StreamSource(path), backup ? 1 : 0, inside ? 1 : 0) != 0)
                    RaiseOSError("cannot write the body file", path);
            },
            py::arg("path"), py::arg("backup") = false, py::arg("inside") = true)
        .def(
            "mass_add",
            [](TAdvBody& b, float x, float y, float mass, float radius, float friction, int group) {
                return b.MassAdd(x, y, mass, radius, friction, group);
            },
            py::arg("x"), py::arg("y"), py::arg("mass") = 1.0f, py::arg("radius") = 5.0f,
            py::arg("friction") = 0.5f, py::arg("group") = -1, "the new mass's index")
        .def("mass", &TAdvBody::MassGet, py::arg("index"))
        .def_property_readonly("masses",
                               [](TAdvBody& b) {
                                   std::vector<TMassPtr> out;
                                   for (int i = 0; i < b.MassMaxIndex(); ++i)
                                       if (b.MassExists(i)) out.push_back(b.MassGet(i));
                                   return out;
                               })
        .def(
            "con_add",
            [](TAdvBody& b, int m1, int m2, float restLength, float stiffness) {
                const int i = b.ConAdd(m1, m2, restLength, stiffness);
                if (i < 0)
                    throw py::value_error("no constraint between mass slots " + std::to_string(m1) +
                                          " and " + std::to_string(m2));
                return i;
            },
            py::arg("m1"), py::arg("m2"), py::arg("rest_length") = 0.0f,
            py::arg("stiffness") = 1.0f)
        .def("con_add_all", &TAdvBody::ConAddAll, py::arg("stiffness") = 1.0f)
        .def("constraint", &TAdvBody::ConGet, py::arg("index"))
        .def_property_readonly("mass_count", &TAdvBody::MassMaxIndex)
        .def_property_readonly("constraint_count", &TAdvBody::ConMaxIndex)
        .def("activate", &TAdvBody::Activate)
        .def("deactivate", &TAdvBody::DeActivate)
        .def("free", &TAdvBody::Free)
        .def("copy", &TAdvBody::Copy, py::arg("activate") = true)
        .def("move", &TAdvBody::Move, py::arg("dx"), py::arg("dy"))
        .def("translate", &TAdvBody::Translate, py::arg("dx"), py::arg("dy"))
        .def_property(
            "position", [](TAdvBody& b) { return std::make_pair(b.GetX(), b.GetY()); },
            [](TAdvBody& b, std::pair<float, float> p) { b.Position(p.first, p.second); })
        .def_property("rotation", &TAdvBody::GetRotation, &TAdvBody::Rotate)
        .def("freeze", &TAdvBody::Freeze)
        .def("thaw", &TAdvBody::Thaw)
        .def_property(
            "hull", &TAdvBody::GetHull,
            [](TAdvBody& b, const std::vector<int>& slots) {
                if (!slots.empty() && slots.size() < 3)
                    throw py::value_error("an outline needs at least 3 mass slots ([] clears it)");
                b.SetHull(slots);
            },
            "the gas outline: mass slots in order around it")
        .def_property("pressure", &TAdvBody::GetPressure, &TAdvBody::SetPressure,
                      "the gas pressure (0: none); setting it takes the present area as the rest")
        .def_property_readonly("hull_area", &TAdvBody::GetHullArea);

    // --- Zones --------------------------------------------------------------------
    py::class_<TZone, TZonePtr>(mod, "Zone",
                                "A polygon masses collide with; active from its creation.")
        .def(
            py::init([](const Array2& vertices, int style, float friction, int group, int qtLevel) {
                auto z = TZone::Create(Vertices(vertices), style, friction, group, qtLevel);
                if (!z) throw py::value_error("a zone needs at least two vertices");
                return z;
            }),
            py::arg("vertices"), py::arg("style") = static_cast<int>(TZone::FILL),
            py::arg("friction") = 0.5f, py::arg("group") = -1, py::arg("qt_level") = 4,
            "vertices: an (N, 2) array")
        .def_static(
            "load",
            [](const std::string& path) {
                auto z = TZone::Load(StreamSource(path));
                if (!z) RaiseOSError("cannot load the zone file", path);
                return z;
            },
            py::arg("path"))
        .def(
            "save",
            [](TZone& z, const std::string& path, bool backup, bool embed) {
                if (z.Save(StreamSource(path), backup ? 1 : 0, embed ? 1 : 0) != 0)
                    RaiseOSError("cannot write the zone file", path);
            },
            py::arg("path"), py::arg("backup") = false, py::arg("embed") = true)
        .def_property_readonly(
            "vertices", [](TZone& z) { return VerticesArray(*z.GetArea()); },
            "the placed polygon without the offset, (N, 2)")
        .def_property(
            "position", [](TZone& z) { return std::make_pair(z.GetX(), z.GetY()); },
            [](TZone& z, std::pair<float, float> p) { z.Position(p.first, p.second); })
        .def_property("rotation", &TZone::GetRotation, &TZone::Rotate)
        .def_property("friction", &TZone::GetFriction, &TZone::SetFriction)
        .def_property("style", &TZone::GetStyle, &TZone::SetStyle)
        .def_property("group", &TZone::GetColGroup, &TZone::SetColGroup)
        .def_property("name", &TZone::GetName, &TZone::SetName)
        .def_property(
            "active", [](TZone& z) { return z.aIndex >= 0; },
            [](TZone& z, bool on) { on ? z.Activate() : z.DeActivate(); })
        .def("move", &TZone::Move, py::arg("dx"), py::arg("dy"))
        .def("free", &TZone::Free);

    // --- Events -------------------------------------------------------------------
    py::class_<TColEvent, TColEventPtr>(mod, "Event",
                                        "A collision, or a constraint's break, of the last step.")
        .def_property_readonly("kind", &TColEvent::GetID,
                               "MASS_MASS, MASS_ZONE, MASS_BOUNDS, MASS_CUSTOM or CON_BREAK")
        .def_property_readonly("mass", &TColEvent::GetMass1)
        .def_property_readonly(
            "other", [](TColEvent& e) { return Other(e); },
            "the other mass, the zone, or None for the world box")
        .def_property_readonly("x", &TColEvent::GetX)
        .def_property_readonly("y", &TColEvent::GetY)
        .def_property_readonly("force", &TColEvent::GetForce)
        .def_property_readonly("constraint", &TColEvent::GetConstraint,
                               "the broken constraint of a CON_BREAK event, or None");

    // --- The world ----------------------------------------------------------------
    py::class_<TQueryHit>(mod, "Hit", "One answer of a query.")
        .def_readonly("mass", &TQueryHit::mass, "the mass hit, or None")
        .def_readonly("zone", &TQueryHit::zone, "the zone hit, or None")
        .def_readonly("edge", &TQueryHit::edge, "the zone's edge, or -1")
        .def_property_readonly("point", [](const TQueryHit& h) { return py::make_tuple(h.x, h.y); })
        .def_property_readonly("normal",
                               [](const TQueryHit& h) { return py::make_tuple(h.nx, h.ny); })
        .def_readonly("fraction", &TQueryHit::fraction, "ray casts: where along the ray, 0 to 1")
        .def_readonly("distance", &TQueryHit::distance,
                      "point queries: to the surface, negative inside")
        .def("__repr__", [](const TQueryHit& h) {
            return std::string("<sprymesh.Hit ") +
                   (h.mass   ? "mass"
                    : h.zone ? "zone"
                             : "none") +
                   " at (" + std::to_string(h.x) + ", " + std::to_string(h.y) + ")>";
        });

    py::class_<TPhysics, TPhysicsPtr>(mod, "World",
                                      "The world; making one replaces the current one.")
        .def(py::init([](float width, float height, std::pair<float, float> gravity,
                         int iterations) {
                 if (!(width > 0) || !(height > 0))
                     throw py::value_error("the world needs a positive width and height");
                 return TPhysics::Create(width, height, gravity.second, gravity.first, iterations);
             }),
             py::arg("width"), py::arg("height"), py::arg("gravity") = std::make_pair(0.0f, 0.1f),
             py::arg("iterations") = 2, "gravity: (x, y) per step")
        .def(
            "step",
            [](TPhysics& w, int n) {
                Current(w);
                if (n < 0) throw py::value_error("steps must not be negative");
                for (int s = 0; s < n; ++s) TPhysics::Update();
            },
            py::arg("n") = 1)
        .def(
            "events",
            [](TPhysics& w) {
                Current(w);
                std::vector<TColEventPtr> out;
                while (auto e = TColEvent::Poll()) out.push_back(e);
                return py::iter(py::cast(out));
            },
            "an iterator over the last step's events, taking them off the queue")
        .def(
            "positions",
            [](TPhysics& w) {
                Current(w);
                return MassArray(false);
            },
            "the active masses' positions, (N, 2) float32, in the active-mass table's order")
        .def("velocities",
             [](TPhysics& w) {
                 Current(w);
                 return MassArray(true);
             })
        .def(
            "set_positions",
            [](TPhysics& w, const Array2& xy) {
                Current(w);
                const float* p = CheckMassArray(xy);
                masses.ForEach([&](const TMassPtr& m) {
                    m->Position(p[0], p[1]);
                    p += 2;
                });
            },
            py::arg("positions"), "moves every active mass, at rest")
        .def(
            "set_velocities",
            [](TPhysics& w, const Array2& v) {
                Current(w);
                const float* p = CheckMassArray(v);
                masses.ForEach([&](const TMassPtr& m) {
                    m->SetVelocity(p[0], p[1]);
                    p += 2;
                });
            },
            py::arg("velocities"))
        .def_property_readonly("masses",
                               [](TPhysics& w) {
                                   Current(w);
                                   std::vector<TMassPtr> out;
                                   masses.ForEach([&](const TMassPtr& m) { out.push_back(m); });
                                   return out;
                               })
        .def_property_readonly("mass_count",
                               [](TPhysics& w) {
                                   Current(w);
                                   return TMass::CountActive();
                               })
        .def_property(
            "gravity",
            [](TPhysics& w) {
                Current(w);
                return std::make_pair(w.gravityX, w.gravityY);
            },
            [](TPhysics& w, std::pair<float, float> g) {
                Current(w);
                TPhysics::SetGravity(g.first, g.second);
            })
        .def_property(
            "iterations",
            [](TPhysics& w) {
                Current(w);
                return w.i;
            },
            [](TPhysics& w, int n) {
                Current(w);
                TPhysics::SetIterations(n);
            })
        .def_property(
            "friction",
            [](TPhysics& w) {
                Current(w);
                return w.friction;
            },
            [](TPhysics& w, float f) {
                Current(w);
                TPhysics::SetFriction(f);
            })
        .def_property(
            "solver",
            [](TPhysics& w) {
                Current(w);
                return TPhysics::GetSolver();
            },
            [](TPhysics& w, int s) {
                Current(w);
                if (s != TPhysics::SOLVER_EXACT && s != TPhysics::SOLVER_BATCHED)
                    throw py::value_error("solver must be SOLVER_EXACT or SOLVER_BATCHED");
                TPhysics::SetSolver(s);
            })
        .def_property(
            "threads",
            [](TPhysics& w) {
                Current(w);
                return TPhysics::GetThreads();
            },
            [](TPhysics& w, int n) {
                Current(w);
                if (n < 1 || n > 64) throw py::value_error("threads must be 1 to 64");
                TPhysics::SetThreads(n);
            })
        .def_property(
            "profiling",
            [](TPhysics& w) {
                Current(w);
                return TPhysics::GetProfiling() != 0;
            },
            [](TPhysics& w, bool on) {
                Current(w);
                TPhysics::SetProfiling(on ? 1 : 0);
            })
        .def(
            "step_profile",
            [](TPhysics& w) {
                Current(w);
                const TStepProfile p = TPhysics::GetStepProfile();
                py::dict out;
                for (int k = 0; k < TStepProfile::PHASES; ++k) out[TStepProfile::Name(k)] = p.ms[k];
                return out;
            },
            "the last step's milliseconds per phase while profiling is on (all 0 when off)")
        .def(
            "free",
            [](TPhysics& w) {
                Current(w);
                TPhysics::Free();
            },
            "frees the world; its objects stay as long as Python holds them")
        .def(
            "ray_cast",
            [](TPhysics& w, float x1, float y1, float x2, float y2, float radius,
               int group) -> py::object {
                Current(w);
                TQueryHit hit;
                if (!TPhysics::RayCast(x1, y1, x2, y2, radius, group, hit)) return py::none();
                return py::cast(hit);
            },
            py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"), py::arg("radius") = 0.0f,
            py::arg("group") = 0,
            "the closest hit of a ray (radius > 0: a moving circle), or None; group skips "
            "that collision group")
        .def(
            "query_point",
            [](TPhysics& w, float x, float y, float maxDistance, int group) -> py::object {
                Current(w);
                TQueryHit hit;
                if (!TPhysics::QueryPoint(x, y, maxDistance, group, hit)) return py::none();
                return py::cast(hit);
            },
            py::arg("x"), py::arg("y"), py::arg("max_distance") = INFINITY, py::arg("group") = 0,
            "the nearest mass or zone surface within max_distance, or None")
        .def(
            "query_box",
            [](TPhysics& w, float x1, float y1, float x2, float y2, int group) {
                Current(w);
                std::vector<TQueryHit> hits;
                TPhysics::QueryBox(x1, y1, x2, y2, group, [&hits](const TQueryHit& h) {
                    hits.push_back(h);
                    return 1;
                });
                return hits;
            },
            py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"), py::arg("group") = 0,
            "every mass and zone overlapping the box")
        .def_property_readonly("bounds", [](TPhysics& w) {
            Current(w);
            float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            TPhysics::GetBounds(x1, y1, x2, y2);
            return py::make_tuple(x1, y1, x2, y2);
        });
}

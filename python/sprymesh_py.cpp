// The sprymesh Python module: the library's classes as Python classes with keyword
// arguments, properties, exceptions and NumPy arrays of the world's masses. Python
// objects hold shared references, so an object lives while Python holds it.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sprymesh.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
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

/// sprymesh.FileFormatError: a file that was read but is no file of its kind, or is
/// damaged. Both an OSError and a ValueError.
PyObject* fileFormatError = nullptr;

/// The exception for a load that returned nothing, with the loader's reason:
/// FileNotFoundError where there is no file, FileFormatError where its content was
/// refused, OSError where it could not be opened.
[[noreturn]] void RaiseLoadError(const std::string& reason, const std::string& path) {
    std::error_code ec;
    const std::string why = reason.empty() ? std::string("cannot be loaded") : reason;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        PyObject* e = PyObject_CallFunction(PyExc_FileNotFoundError, "iss", ENOENT, "no such file",
                                            path.c_str());
        PyErr_SetObject(PyExc_FileNotFoundError, e);
        Py_XDECREF(e);
        throw py::error_already_set();
    }
    const bool opening = why == "cannot be opened" || why == "not a regular file";
    PyErr_SetString(opening ? PyExc_OSError : fileFormatError, (why + ": '" + path + "'").c_str());
    throw py::error_already_set();
}

/// Loads with load(), raising the loader's reason when it gives nothing (a zone's
/// reader throws on a file cut short: the reason is the same).
template <class Load, class Reason>
auto Loaded(Load load, Reason reason, const std::string& path) {
    decltype(load()) p;
    try {
        p = load();
    } catch (const StreamError&) {
    }
    if (!p) RaiseLoadError(reason(), path);
    return p;
}

/// The world objects are made in: RuntimeError when there is none.
void NeedWorld(const char* what) {
    if (!currentWorld)
        throw std::runtime_error(std::string("no world to make ") + what +
                                 " in: make a sprymesh.World first (the last one was freed)");
}

/// What a number given for an argument must be.
enum class Need { Finite, NotNegative, Positive };

/// value, or ValueError naming the argument when it is not what need asks.
float Checked(float value, const char* arg, Need need = Need::Finite) {
    const bool ok = std::isfinite(value) && (need == Need::Finite     ? true
                                             : need == Need::Positive ? value > 0
                                                                      : value >= 0);
    if (!ok)
        throw py::value_error(std::string(arg) + " must be " +
                              (need == Need::Positive      ? "a positive number"
                               : need == Need::NotNegative ? "a number >= 0"
                                                           : "a finite number") +
                              ", got " + py::repr(py::float_(value)).cast<std::string>());
    return value;
}

/// A value of one of the module's IntEnums (a plain int for a value it does not name).
py::object Enum(const char* type, int value) {
    py::object e = py::module_::import("sprymesh").attr(type);
    try {
        return e(value);
    } catch (const py::error_already_set&) {
        return py::int_(value);
    }
}

/// An enum.IntEnum of the module, named members as given.
void AddEnum(py::module_& mod, const char* name, const char* doc,
             const std::vector<std::pair<std::string, int>>& members) {
    py::list items;
    for (const auto& [key, value] : members) items.append(py::make_tuple(key, value));
    py::object e =
        py::module_::import("enum").attr("IntEnum")(name, items, py::arg("module") = "sprymesh");
    e.attr("__doc__") = doc;
    mod.attr(name) = e;
}

/// A hook's exception waits in Python's error indicator until the step returns:
/// raised then, and no later hook of the step runs Python meanwhile.
void RaisePendingHookError() {
    if (PyErr_Occurred()) throw py::error_already_set();
}

/// The event's other party: a mass, a zone, or None (the world box).
py::object Other(const TColEvent& e) {
    if (auto m = std::dynamic_pointer_cast<TMass>(e.obj2)) return py::cast(m);
    if (auto z = std::dynamic_pointer_cast<TZone>(e.obj2)) return py::cast(z);
    return py::none();
}

}  // namespace

PYBIND11_MODULE(sprymesh, mod) {
    mod.doc() =
        "SpryMesh, a position-based (Verlet) 2D physics library.\n\n"
        "Single-threaded by design: one world per process (the batched step's own worker "
        "threads aside), used from one thread at a time. Making a World replaces the one "
        "before; objects live while Python or the world holds them. Values the library "
        "cannot simulate raise ValueError, a world that is gone RuntimeError, a file that "
        "cannot be read FileNotFoundError, OSError or FileFormatError with the reason.";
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

    fileFormatError = PyErr_NewExceptionWithDoc(
        "sprymesh.FileFormatError",
        "A file that is no file of its kind, or is damaged; an OSError and a ValueError.",
        py::make_tuple(py::handle(PyExc_OSError), py::handle(PyExc_ValueError)).release().ptr(),
        nullptr);
    mod.attr("FileFormatError") = py::handle(fileFormatError);

    // The library's constants as IntEnums, and by their old names beside them.
    AddEnum(mod, "Solver", "The step's solvers (World.solver).",
            {{"EXACT", TPhysics::SOLVER_EXACT}, {"BATCHED", TPhysics::SOLVER_BATCHED}});
    AddEnum(mod, "ZoneStyle", "How a zone's vertices make its shape (Zone.style).",
            {{"LINE", TZone::LINE},
             {"LOOP", TZone::LOOP},
             {"FILL", TZone::FILL},
             {"HOLE", TZone::HOLE}});
    AddEnum(mod, "EventKind", "What an event reports (Event.kind).",
            {{"MASS_MASS", TColEvent::MASS_MASS},
             {"MASS_ZONE", TColEvent::MASS_ZONE},
             {"MASS_BOUNDS", TColEvent::MASS_BOUNDS},
             {"MASS_CUSTOM", TColEvent::MASS_CUSTOM},
             {"CON_BREAK", TColEvent::CON_BREAK}});
    {
        std::vector<std::pair<std::string, int>> phases;
        for (int k = 0; k < TStepProfile::PHASES; ++k) {
            std::string key = TStepProfile::Name(k);
            std::replace(key.begin(), key.end(), '-', '_');
            std::transform(key.begin(), key.end(), key.begin(), ::toupper);
            phases.emplace_back(key, k);
        }
        AddEnum(mod, "Phase", "The parts a step is timed in (World.phase_time).", phases);
    }
    for (const char* name : {"EXACT", "BATCHED"})
        mod.attr((std::string("SOLVER_") + name).c_str()) = mod.attr("Solver").attr(name);
    for (const char* name : {"LINE", "LOOP", "FILL", "HOLE"})
        mod.attr(name) = mod.attr("ZoneStyle").attr(name);
    for (const char* name : {"MASS_MASS", "MASS_ZONE", "MASS_BOUNDS", "MASS_CUSTOM", "CON_BREAK"})
        mod.attr(name) = mod.attr("EventKind").attr(name);

    // --- Masses -----------------------------------------------------------------
    py::class_<TMass, TMassPtr>(mod, "Mass",
                                "A point mass; it moves once a constraint in a body uses it.")
        .def(py::init([](float x, float y, float mass, float radius, float friction, int group) {
                 Checked(x, "x");
                 Checked(y, "y");
                 Checked(mass, "mass", Need::Positive);
                 Checked(radius, "radius", Need::NotNegative);
                 Checked(friction, "friction");
                 NeedWorld("a Mass");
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
        .def_property("mass", &TMass::GetMass,
                      [](TMass& m, float v) { m.SetMass(Checked(v, "mass", Need::Positive)); })
        .def_property(
            "radius", &TMass::GetRadius,
            [](TMass& m, float v) { m.SetRadius(Checked(v, "radius", Need::NotNegative)); })
        .def_property("friction", &TMass::GetFriction, &TMass::SetFriction)
        .def_property("group", &TMass::GetColGroup, &TMass::SetColGroup)
        .def_property("name", &TMass::GetName, &TMass::SetName)
        .def_property(
            "frozen", [](TMass& m) { return m.IsFrozen() != 0; },
            [](TMass& m, bool f) { f ? m.Freeze() : m.Thaw(); })
        .def_property_readonly("active", [](TMass& m) { return m.IsActive() != 0; })
        .def_property_readonly(
            "asleep", [](TMass& m) { return m.IsAsleep() != 0; },
            "whether the mass's island sleeps (World.sleep)")
        .def("wake", &TMass::Wake, "wakes the mass's island")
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
                 if (!a || !b) throw py::value_error("a constraint needs two masses, a and b");
                 if (a == b) throw py::value_error("a and b must be two different masses");
                 Checked(restLength, "rest_length");
                 Checked(stiffness, "stiffness");
                 NeedWorld("a Constraint");
                 return TConstraint::Create(a, b, restLength, stiffness);
             }),
             py::arg("a"), py::arg("b"), py::arg("rest_length") = 0.0f, py::arg("stiffness") = 1.0f,
             "rest_length <= 0 takes the present distance")
        .def_property_readonly("a", &TConstraint::GetMass1)
        .def_property_readonly("b", &TConstraint::GetMass2)
        .def_property("rest_length", &TConstraint::GetRestLength,
                      [](TConstraint& c, float v) { c.SetRestLength(Checked(v, "rest_length")); })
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
            "assign",
            [](TBody& b, TConstraint& c) {
                NeedWorld("a constraint active");
                c.Assign(b);
            },
            py::arg("constraint"))
        .def(
            "free",
            [](TBody& b, TConstraint& c) {
                const bool held =
                    std::any_of(b.conList.begin(), b.conList.end(),
                                [&c](const TConstraintPtr& p) { return p.get() == &c; });
                if (!held)
                    throw std::runtime_error(
                        "the constraint is not in this body (freed already, or never assigned)");
                c.Free(b);
            },
            py::arg("constraint"), "takes one constraint of this body out of the world")
        .def("clear", &TBody::Clear, "takes every constraint of the body out of the world")
        .def_property_readonly("constraints",
                               [](TBody& b) {
                                   auto l = b.GetConstraints();
                                   return std::vector<TConstraintPtr>(l.begin(), l.end());
                               })
        .def_property("name", &TBody::GetName, &TBody::SetName);

    // --- Images and rigs -----------------------------------------------------------
    py::class_<GfxImage, Image>(mod, "Image", "A picture, for rigs.")
        .def(
            py::init([](const py::array_t<uint8_t, py::array::c_style | py::array::forcecast>&
                            rgba) {
                if (rgba.ndim() != 3 || rgba.shape(2) != 4 || rgba.shape(0) < 1 ||
                    rgba.shape(1) < 1 || rgba.shape(0) > 65536 || rgba.shape(1) > 65536)
                    throw py::value_error("rgba must be an (H, W, 4) array of bytes");
                Pixmap pixels{static_cast<int>(rgba.shape(1)), static_cast<int>(rgba.shape(0)), {}};
                pixels.rgba.assign(rgba.data(), rgba.data() + rgba.size());
                Image image = GfxCreateImage(pixels, 0);
                if (!image) throw py::value_error("rgba makes no image");
                return image;
            }),
            py::arg("rgba"), "rgba: an (H, W, 4) uint8 array, rows top down")
        .def_static(
            "load",
            [](const std::string& path) {
                Image image = GfxLoadImage(StreamSource(path), -1);
                if (!image) {
                    std::error_code ec;
                    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
                        RaiseLoadError("", path);
                    RaiseOSError("cannot load the PNG file", path);
                }
                return image;
            },
            py::arg("path"))
        .def_property_readonly("width", [](GfxImage& i) { return i.width; })
        .def_property_readonly("height", [](GfxImage& i) { return i.height; });

    py::class_<TRig, TRigPtr>(mod, "Rig", "An image drawn at a mass, turned with a constraint.")
        .def(py::init([](const Image& image, const TMassPtr& mass, const TConstraintPtr& con,
                         float angle) {
                 return TRig::Create(image, mass, con, Checked(angle, "angle"));
             }),
             py::arg("image"), py::arg("mass"), py::arg("constraint") = nullptr,
             py::arg("angle") = 0.0f, "constraint None: no turning")
        .def_property("name", &TRig::GetName, &TRig::SetName)
        .def_property("image", &TRig::GetImage, &TRig::SetImage)
        .def_property("mass", &TRig::GetMass, &TRig::SetMass)
        .def_property("constraint", &TRig::GetConstraint, &TRig::SetConstraint)
        .def_property(
            "angle", &TRig::GetAngle, [](TRig& r, float a) { r.SetAngle(Checked(a, "angle")); },
            "degrees, added to the constraint's angle")
        .def_property(
            "scale",
            [](TRig& r) {
                float sx = 1, sy = 1;
                r.GetScale(sx, sy);
                return std::make_pair(sx, sy);
            },
            [](TRig& r, std::pair<float, float> s) {
                r.SetScale(Checked(s.first, "scale"), Checked(s.second, "scale"));
            },
            "(sx, sy)")
        .def_property(
            "color",
            [](TRig& r) {
                int red = 0, green = 0, blue = 0;
                r.GetColor(red, green, blue);
                return py::make_tuple(red, green, blue);
            },
            [](TRig& r, std::tuple<int, int, int> c) {
                r.SetColor(std::get<0>(c), std::get<1>(c), std::get<2>(c));
            },
            "(r, g, b), each 0 to 255")
        .def_property("alpha", &TRig::GetAlpha, &TRig::SetAlpha, "0 to 1")
        .def_property("blend", &TRig::GetBlend, &TRig::SetBlend)
        .def_property_readonly("index", &TRig::GetIndex, "its slot in its body, or -1")
        .def_property_readonly("body", &TRig::GetAdvBody, "the AdvBody that holds it, or None");

    // --- Advanced bodies ----------------------------------------------------------
    py::class_<TAdvBody, TBody, TAdvBodyPtr>(
        mod, "AdvBody", "Masses, constraints, images and rigs in numbered slots.")
        .def(py::init([] {
            NeedWorld("an AdvBody");
            return TAdvBody::Create();
        }))
        .def_static(
            "load",
            [](const std::string& path, bool activate) {
                NeedWorld("an AdvBody");
                return Loaded([&] { return TAdvBody::Load(StreamSource(path), activate ? 1 : 0); },
                              &TAdvBody::LastLoadError, path);
            },
            py::arg("path"), py::arg("activate") = true,
            "FileNotFoundError, OSError or FileFormatError with the reason when it cannot")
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
                Checked(x, "x");
                Checked(y, "y");
                Checked(mass, "mass", Need::Positive);
                Checked(radius, "radius", Need::NotNegative);
                Checked(friction, "friction");
                return b.MassAdd(x, y, mass, radius, friction, group);
            },
            py::arg("x"), py::arg("y"), py::arg("mass") = 1.0f, py::arg("radius") = 5.0f,
            py::arg("friction") = 0.5f, py::arg("group") = -1, "the new mass's index")
        .def("mass", &TAdvBody::MassGet, py::arg("index"))
        .def_property_readonly("masses",
                               [](TAdvBody& b) {
                                   std::vector<TMassPtr> out;
                                   for (int i = 0; i <= b.MassMaxIndex(); ++i)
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
        .def_property_readonly(
            "mass_count", [](TAdvBody& b) { return b.MassMaxIndex() + 1; }, "its mass slots")
        .def_property_readonly(
            "constraint_count", [](TAdvBody& b) { return b.ConMaxIndex() + 1; },
            "its constraint slots")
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
        .def(
            "image_add",
            [](TAdvBody& b, const Image& image) {
                if (!image) throw py::value_error("image must be an Image");
                return b.ImageAdd(image);
            },
            py::arg("image"), "the image's new slot")
        .def("image", &TAdvBody::ImageGet, py::arg("index"), "the image in a slot, or None")
        .def_property_readonly(
            "image_count", [](TAdvBody& b) { return b.ImageMaxIndex() + 1; }, "its image slots")
        .def(
            "rig_add",
            [](TAdvBody& b, int image, int mass, int con, float angle) {
                const int i = b.RigAdd(image, mass, con, Checked(angle, "angle"));
                if (i < 0)
                    throw py::value_error("no rig of image slot " + std::to_string(image) +
                                          " at mass slot " + std::to_string(mass) +
                                          ": a slot is empty");
                return i;
            },
            py::arg("image"), py::arg("mass"), py::arg("con") = -1, py::arg("angle") = 0.0f,
            "a rig drawing image slot image at mass slot mass, turned by constraint slot con "
            "(-1: none); its index")
        .def("rig", &TAdvBody::RigGet, py::arg("index"), "the rig in a slot, or None")
        .def_property_readonly(
            "rig_count", [](TAdvBody& b) { return b.RigMaxIndex() + 1; }, "its rig slots")
        .def_property_readonly("rigs",
                               [](TAdvBody& b) {
                                   std::vector<TRigPtr> out;
                                   for (int i = 0; i <= b.RigMaxIndex(); ++i)
                                       if (b.RigExists(i)) out.push_back(b.RigGet(i));
                                   return out;
                               })
        .def_property(
            "hull", &TAdvBody::GetHull,
            [](TAdvBody& b, const std::vector<int>& slots) {
                if (!slots.empty() && slots.size() < 3)
                    throw py::value_error("an outline needs at least 3 mass slots ([] clears it)");
                if (b.SetHull(slots) < 0) {
                    for (int slot : slots)
                        if (!b.MassExists(slot))
                            throw py::value_error("hull: slot " + std::to_string(slot) +
                                                  " holds no mass of this body");
                }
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
                if (style < TZone::LINE || style > TZone::HOLE)
                    throw py::value_error("style must be a ZoneStyle, got " +
                                          std::to_string(style));
                FloatArray xy = Vertices(vertices);
                const size_t least = style == TZone::LINE ? 2 : 3;
                if (xy->size() / 2 < least)
                    throw py::value_error("vertices: a " +
                                          std::string(style == TZone::LINE ? "LINE" : "closed") +
                                          " zone needs at least " + std::to_string(least) +
                                          " points, got " + std::to_string(xy->size() / 2));
                for (float v : *xy) Checked(v, "vertices");
                Checked(friction, "friction");
                NeedWorld("a Zone");
                auto z = TZone::Create(xy, style, friction, group, qtLevel);
                if (!z) throw py::value_error("the vertices make no zone");
                return z;
            }),
            py::arg("vertices"), py::arg("style") = static_cast<int>(TZone::FILL),
            py::arg("friction") = 0.5f, py::arg("group") = -1, py::arg("qt_level") = 4,
            "vertices: an (N, 2) array")
        .def_static(
            "load",
            [](const std::string& path) {
                NeedWorld("a Zone");
                return Loaded([&] { return TZone::Load(StreamSource(path)); },
                              &TZone::LastLoadError, path);
            },
            py::arg("path"),
            "FileNotFoundError, OSError or FileFormatError with the reason when it cannot")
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
        .def_property(
            "style", [](TZone& z) { return Enum("ZoneStyle", z.GetStyle()); },
            [](TZone& z, int style) {
                if (style < TZone::LINE || style > TZone::HOLE)
                    throw py::value_error("style must be a ZoneStyle, got " +
                                          std::to_string(style));
                z.SetStyle(style);
            },
            "a ZoneStyle")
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
        .def_property_readonly(
            "kind", [](TColEvent& e) { return Enum("EventKind", e.GetID()); },
            "an EventKind: MASS_MASS, MASS_ZONE, MASS_BOUNDS, MASS_CUSTOM or CON_BREAK")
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
                 Checked(width, "width");
                 Checked(height, "height");
                 Checked(gravity.first, "gravity");
                 Checked(gravity.second, "gravity");
                 if (iterations < 1)
                     throw py::value_error("iterations must be at least 1, got " +
                                           std::to_string(iterations));
                 return TPhysics::Create(width, height, gravity.second, gravity.first, iterations);
             }),
             py::arg("width"), py::arg("height"), py::arg("gravity") = std::make_pair(0.0f, 0.1f),
             py::arg("iterations") = 2, "gravity: (x, y) per step")
        .def(
            "step",
            [](TPhysics& w, int n) {
                Current(w);
                if (n < 0) throw py::value_error("steps must not be negative");
                for (int s = 0; s < n; ++s) {
                    TPhysics::Update();
                    RaisePendingHookError();
                }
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
                TPhysics::SetGravity(Checked(g.first, "gravity"), Checked(g.second, "gravity"));
            })
        .def_property(
            "iterations",
            [](TPhysics& w) {
                Current(w);
                return w.i;
            },
            [](TPhysics& w, int n) {
                Current(w);
                if (n < 1)
                    throw py::value_error("iterations must be at least 1, got " +
                                          std::to_string(n));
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
                return Enum("Solver", TPhysics::GetSolver());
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
            "sleep",
            [](TPhysics& w) {
                Current(w);
                return TPhysics::GetSleep() != 0;
            },
            [](TPhysics& w, bool on) {
                Current(w);
                TPhysics::SetSleep(on);
            },
            "let still islands of masses sleep (off by default)")
        .def_property(
            "sleep_speed",
            [](TPhysics& w) {
                Current(w);
                return TPhysics::GetSleepSpeed();
            },
            [](TPhysics& w, float v) {
                Current(w);
                if (!(v >= 0) || !std::isfinite(v))
                    throw py::value_error("sleep_speed must be a finite number >= 0");
                TPhysics::SetSleepSpeed(v);
            },
            "the speed (units a step) under which a mass counts as still")
        .def_property(
            "sleep_steps",
            [](TPhysics& w) {
                Current(w);
                return TPhysics::GetSleepSteps();
            },
            [](TPhysics& w, int n) {
                Current(w);
                if (n < 1) throw py::value_error("sleep_steps must be at least 1");
                TPhysics::SetSleepSteps(n);
            },
            "the still steps in a row after which an island sleeps")
        .def_property_readonly(
            "awake_mass_count",
            [](TPhysics& w) {
                Current(w);
                return TPhysics::AwakeMassCount();
            })
        .def_property(
            "continuous",
            [](TPhysics& w) {
                Current(w);
                return TPhysics::GetContinuous() != 0;
            },
            [](TPhysics& w, bool on) {
                Current(w);
                TPhysics::SetContinuous(on);
            },
            "sweep fast masses against zones and each other (off by default)")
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
            "phase_time",
            [](TPhysics& w, int phase) {
                Current(w);
                if (phase < 0 || phase >= TStepProfile::PHASES)
                    throw py::value_error("phase must be a Phase, got " + std::to_string(phase));
                return TPhysics::GetPhaseTime(phase);
            },
            py::arg("phase"), "the last step's milliseconds in one Phase while profiling")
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
            "ray_cast_all",
            [](TPhysics& w, float x1, float y1, float x2, float y2, float radius, int group) {
                Current(w);
                std::vector<TQueryHit> hits;
                TPhysics::RayCastAll(x1, y1, x2, y2, radius, group, [&hits](const TQueryHit& h) {
                    hits.push_back(h);
                    return 1.0f;
                });
                std::stable_sort(
                    hits.begin(), hits.end(),
                    [](const TQueryHit& a, const TQueryHit& b) { return a.fraction < b.fraction; });
                return hits;
            },
            py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"), py::arg("radius") = 0.0f,
            py::arg("group") = 0,
            "every hit of a ray (radius > 0: a moving circle), nearest first; group skips "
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

    // --- Collision-event hooks ----------------------------------------------------
    // The functions live in _hooks (their handle -> function) while added; the
    // library's hook holds the function's pointer only.
    mod.attr("_hooks") = py::dict();
    mod.def(
        "add_hook",
        [](py::function fn) {
            PyObject* raw = fn.ptr();
            const int handle =
                HookAdd(TColEvent::HookId(), [raw](int, const ObjectPtr& data, void*) -> ObjectPtr {
                    auto event = std::dynamic_pointer_cast<TColEvent>(data);
                    if (!event || PyErr_Occurred()) return data;
                    try {
                        return py::handle(raw)(event).cast<bool>() ? data : nullptr;
                    } catch (py::error_already_set& e) {
                        e.restore();  // raised when the step returns
                        return data;
                    }
                });
            py::module_::import("sprymesh").attr("_hooks")[py::int_(handle)] = fn;
            return handle;
        },
        py::arg("fn"),
        "calls fn(event) for every collision event before it is queued; a false result "
        "drops the event. A step with a hook runs in the exact order. The hook's handle.");
    mod.def(
        "remove_hook",
        [](int handle) {
            py::dict hooks = py::module_::import("sprymesh").attr("_hooks");
            if (!hooks.contains(py::int_(handle)))
                throw py::value_error("no hook " + std::to_string(handle));
            HookRemove(TColEvent::HookId(), handle);
            hooks.attr("pop")(py::int_(handle));
        },
        py::arg("handle"), "removes a hook add_hook added");
}

// The library's face to JavaScript (embind). Every row of the procedural table
// becomes a function of the module under its own name (PhysicsCreate, MassGetX, ...),
// forwarding to the C++ procedural function of the same name; each parameter and
// result type of the table is turned into a JavaScript one here, once, by type:
//
//   float, int, string          numbers and strings
//   path                        a path in the module's file system (FS)
//   Mass, Zone, ... (objects)   embind handles of shared references, null for none
//   BodyRef                     a Body or AdvBody handle (null: nothing is done)
//   floats, Area, ints          arrays or typed arrays of numbers
//   MassFn, RayFn, Response ... JavaScript functions
//   float_out, int_out, Hit     results: a function with any of them returns an
//                               array, the operation's result first (unless it is
//                               always 0), then each out-parameter in order
//   lists (events, constraints, floats, ints)   arrays
//
// Beside them, what the object layer (sprymesh.mjs) needs in bulk and the shared
// ring scene for the tests and benchmarks.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "internal/step_batched.h"
#include "soft_rings.h"
#include "sprymesh.h"
#include "state_hash.h"
#include "zone_rain.h"

namespace sm::web {
namespace {

using emscripten::val;

val HitToJs(const TQueryHit& h) {
    val o = val::object();
    o.set("mass", h.mass ? val(h.mass) : val::null());
    o.set("zone", h.zone ? val(h.zone) : val::null());
    o.set("edge", h.edge);
    o.set("x", h.x);
    o.set("y", h.y);
    o.set("normalX", h.nx);
    o.set("normalY", h.ny);
    o.set("fraction", h.fraction);
    o.set("distance", h.distance);
    return o;
}

template <class T>
std::vector<T> VectorFromJs(const val& v) {
    if (v.isNull() || v.isUndefined()) return {};
    return emscripten::vecFromJSArray<T>(v);
}

template <class List>
val ArrayOf(const List& list) {
    val a = val::array();
    for (const auto& item : list) a.call<void>("push", item);
    return a;
}

// How JavaScript gives each parameter type of the C++ procedural functions. Js is the
// type embind receives; From makes the C++ argument (alive for the call); Missing says
// when the call is to do nothing (a null body reference). An out-parameter (kOut) is
// no argument from JavaScript: Slot holds it during the call and ToJs hands it back.
template <class A>
struct Param {
    static constexpr bool kOut = false;
    using Js = std::decay_t<A>;
    static const Js& From(const Js& v) { return v; }
    static bool Missing(const Js&) { return false; }
};
template <>
struct Param<const StreamSource&> {
    static constexpr bool kOut = false;
    using Js = std::string;
    static StreamSource From(const std::string& path) { return StreamSource(path); }
    static bool Missing(const Js&) { return false; }
};
template <>
struct Param<TBody&> {
    static constexpr bool kOut = false;
    using Js = TBodyPtr;
    static TBody& From(const TBodyPtr& b) { return *b; }
    static bool Missing(const TBodyPtr& b) { return !b; }
};
template <class T>
struct Param<const std::vector<T>&> {
    static constexpr bool kOut = false;
    using Js = val;
    static std::vector<T> From(const val& v) { return VectorFromJs<T>(v); }
    static bool Missing(const val&) { return false; }
};
template <>
struct Param<const FloatArray&> {
    static constexpr bool kOut = false;
    using Js = val;
    static FloatArray From(const val& v) {
        return std::make_shared<std::vector<float>>(VectorFromJs<float>(v));
    }
    static bool Missing(const val&) { return false; }
};
template <class R, class Arg>
struct Param<const std::function<R(const Arg&)>&> {
    static constexpr bool kOut = false;
    using Js = val;
    static std::function<R(const Arg&)> From(const val& fn) {
        if (fn.isNull() || fn.isUndefined()) return {};
        return [fn](const Arg& a) -> R {
            if constexpr (std::is_same_v<Arg, TQueryHit>) {
                return fn(HitToJs(a)).template as<R>();
            } else {
                return fn(a).template as<R>();
            }
        };
    }
    static bool Missing(const val&) { return false; }
};
template <>
struct Param<ZoneResponse> {
    static constexpr bool kOut = false;
    using Js = val;
    static ZoneResponse From(const val& fn) {
        if (fn.isNull() || fn.isUndefined()) return {};
        return [fn](TZone& zone, TMass& mass, float nx, float ny, float depth) {
            const auto z = std::static_pointer_cast<TZone>(zone.shared_from_this());
            const auto m = std::static_pointer_cast<TMass>(mass.shared_from_this());
            return fn(z, m, nx, ny, depth).as<int>();
        };
    }
    static bool Missing(const val&) { return false; }
};
template <class T>
struct OutParam {
    static constexpr bool kOut = true;
    struct Slot {
        std::decay_t<T> value{};
        T& Get() { return value; }
    };
    static val ToJs(const Slot& s) {
        if constexpr (std::is_same_v<std::decay_t<T>, TQueryHit>) {
            return HitToJs(s.value);
        } else {
            return val(s.value);
        }
    }
};
template <>
struct Param<float&> : OutParam<float&> {};
template <>
struct Param<int&> : OutParam<int&> {};
template <>
struct Param<TQueryHit&> : OutParam<TQueryHit&> {};

// How each result type reaches JavaScript.
// None is what a call that does nothing (a null body reference) answers.
template <class R>
struct Result {
    using Js = R;
    static Js To(R r) { return r; }
    static Js None() { return Js{}; }
};
template <>
struct Result<TPhysicsPtr> {
    using Js = int;
    static int To(const TPhysicsPtr& w) { return w ? 1 : 0; }
    static int None() { return 0; }
};
struct ListResult {
    using Js = val;
    static val None() { return val::array(); }
};
template <>
struct Result<TColEventList> : ListResult {
    static val To(const TColEventList& l) { return l ? ArrayOf(*l) : val::array(); }
};
template <>
struct Result<FloatArray> : ListResult {
    static val To(const FloatArray& l) { return l ? ArrayOf(*l) : val::array(); }
};
template <class T>
struct Result<std::vector<T>> : ListResult {
    static val To(const std::vector<T>& l) { return ArrayOf(l); }
};
template <class T>
struct Result<std::list<T>> : ListResult {
    static val To(const std::list<T>& l) { return ArrayOf(l); }
};

// The input slot of a parameter in the out-parameter form: converted from args[k].
template <class A, bool Out = Param<A>::kOut>
struct InSlot;
template <class A>
struct InSlot<A, false> {
    using P = Param<A>;
    typename P::Js js;
    explicit InSlot(const val& v) : js(v.as<typename P::Js>()) {}
    decltype(auto) Get() { return P::From(js); }
    bool Missing() const { return P::Missing(js); }
};
template <class A>
struct InSlot<A, true> {
    typename Param<A>::Slot slot;
    explicit InSlot(const val&) {}
    A Get() { return slot.Get(); }
    bool Missing() const { return false; }
};

template <class F, F f, bool Zero>
struct Proc;
template <class R, class... A, R (*f)(A...), bool Zero>
struct Proc<R (*)(A...), f, Zero> {
    static constexpr bool kHasOut = (Param<A>::kOut || ... || false);
    static constexpr int kIn = ((Param<A>::kOut ? 0 : 1) + ... + 0);

    template <class... P>
    static typename Result<R>::Js Direct(typename Param<P>::Js... js) {
        if ((Param<P>::Missing(js) || ... || false)) return Result<R>::None();
        return Result<R>::To(f(Param<P>::From(js)...));
    }

    // args: the JavaScript arguments, an array (the module's wrapper gathers them).
    static val WithOut(val args) {
        const int given = args["length"].as<int>();
        if (given != kIn) {
            val::global("TypeError")
                .new_(std::string("expected ") + std::to_string(kIn) + " arguments, got " +
                      std::to_string(given))
                .throw_();
        }
        return Call(args, std::index_sequence_for<A...>{});
    }

    template <size_t... I>
    static val Call(const val& args, std::index_sequence<I...>) {
        // Where each parameter's JavaScript argument is: the count of inputs before it.
        constexpr bool out[] = {Param<A>::kOut..., false};
        int at[sizeof...(A) + 1] = {};
        for (size_t k = 0, n = 0; k < sizeof...(A); ++k) {
            at[k] = int(n);
            n += out[k] ? 0 : 1;
        }
        std::tuple<InSlot<A>...> slots{InSlot<A>(out[I] ? val::undefined() : args[at[I]])...};
        val result = val::array();
        if ((std::get<I>(slots).Missing() || ... || false)) {
            if constexpr (!Zero) result.call<void>("push", Result<R>::None());
            (PushOut<A>(result, std::get<I>(slots)), ...);
            return result;
        }
        if constexpr (!Zero) {
            result.call<void>("push", Result<R>::To(f(std::get<I>(slots).Get()...)));
        } else {
            f(std::get<I>(slots).Get()...);
        }
        (PushOut<A>(result, std::get<I>(slots)), ...);
        return result;
    }

    template <class P, class S>
    static void PushOut(val& result, S& slot) {
        if constexpr (Param<P>::kOut) result.call<void>("push", Param<P>::ToJs(slot.slot));
    }

    static void Register(const char* name) {
        if constexpr (kHasOut) {
            emscripten::function((std::string("_out_") + name).c_str(), &WithOut);
        } else {
            emscripten::function(name, &Direct<A...>, emscripten::allow_raw_pointers());
        }
    }
};

constexpr bool IsZero(const char* r) {
    return r[0] == 'z' && r[1] == 'e' && r[2] == 'r' && r[3] == 'o' && r[4] == 0;
}

// --- The object layer's bulk reads and the library's reasons -----------------

/// A Float32Array of its own with the values.
val CopyOut(const std::vector<float>& v) {
    return val(emscripten::typed_memory_view(v.size(), v.data())).call<val>("slice");
}

/// x0 y0 x1 y1 ... of the given masses, or (with no list) of every active mass in
/// slot order, copied into a Float32Array.
val Positions(val masses) {
    std::vector<float> xy;
    if (masses.isNull() || masses.isUndefined()) {
        xy.reserve(size_t(TMass::CountActive()) * 2);
        TMass::ApplyToActive([&xy](const TMassPtr& m) {
            xy.push_back(m->posX);
            xy.push_back(m->posY);
            return 0;
        });
    } else {
        const int n = masses["length"].as<int>();
        xy.reserve(size_t(n) * 2);
        for (int i = 0; i < n; ++i) {
            const TMassPtr m = masses[i].as<TMassPtr>();
            xy.push_back(m ? m->posX : 0.0f);
            xy.push_back(m ? m->posY : 0.0f);
        }
    }
    return CopyOut(xy);
}

/// Velocities per step (position less last position) in the same layout.
val Velocities(val masses) {
    const int n = masses["length"].as<int>();
    std::vector<float> v;
    v.reserve(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        const TMassPtr m = masses[i].as<TMassPtr>();
        v.push_back(m ? m->GetVX() : 0.0f);
        v.push_back(m ? m->GetVY() : 0.0f);
    }
    return CopyOut(v);
}

std::string Hex(uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

/// The state hash (the Verlet form) of every active mass in slot order, as 16 hex
/// digits: the tests compare it with the native build's.
std::string WorldStateHash() {
    return Hex(scenes::StateHash(scenes::ActiveMasses()));
}

/// The shared ring scene in a fresh world (rings, grid on or off); the module keeps
/// its bodies until the next scene or SoftRingsFree.
std::unique_ptr<scenes::SoftRings>& Rings() {
    static std::unique_ptr<scenes::SoftRings> rings;
    return rings;
}
int SoftRingsBuild(int rings, bool grid) {
    Rings().reset();
    Rings() = std::make_unique<scenes::SoftRings>(rings, grid);
    return Rings()->MassCount();
}
void SoftRingsFree() {
    Rings().reset();
    TPhysics::Free();
}
std::string SoftRingsHash() {
    return Rings() ? Hex(scenes::StateHash(Rings()->masses)) : std::string();
}

/// Zone rain on the course, falling: every drop held by a slack link of its own so
/// that it takes part, `steps` steps under gravity 0.2 with the exact step; the
/// drops' state hash. Every drop's contacts with the zones run their friction
/// through the degree trigonometry (Atan2Deg, CosDeg), so the hash pins it too.
std::string ZoneRainHash(int drops, int steps) {
    Rings().reset();
    std::string hash;
    {
        scenes::ZoneRain rain(scenes::ZoneRain::Ground::Course, 4, drops);
        TPhysics::SetGravity(0, 0.2f);
        TBody body;
        for (const TMassPtr& m : rain.drops) TConstraint::Create(m, m, 1, 0)->Assign(body);
        for (int k = 0; k < steps; ++k) TPhysics::Update();
        hash = Hex(scenes::StateHash(rain.drops));
        body.Clear();
    }
    TPhysics::Free();
    return hash;
}

/// The batched step's lane width (1 or 4; 8 has no WebAssembly form).
void BatchedLanes(int lanes) {
    if (currentWorld) detail::BatchedSetLanes(*currentWorld, lanes);
}

/// Bytes the module's allocator holds for the program: what a leak grows.
int HeapInUse() {
    return int(mallinfo().uordblks);
}

/// The host (headless: the module draws nothing) and the library, once.
int Started() {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    return 1;
}

}  // namespace
}  // namespace sm::web

EMSCRIPTEN_BINDINGS(sprymesh) {
    using namespace emscripten;
    using namespace sm;
    class_<Object>("Object").smart_ptr<ObjectPtr>("ObjectPtr");
    class_<GfxImage, base<Object>>("Image").smart_ptr<Image>("ImagePtr");
    class_<TMass, base<Object>>("Mass").smart_ptr<TMassPtr>("MassPtr");
    class_<TConstraint, base<Object>>("Constraint").smart_ptr<TConstraintPtr>("ConstraintPtr");
    class_<TBody, base<Object>>("Body").smart_ptr<TBodyPtr>("BodyPtr");
    class_<TAdvBody, base<TBody>>("AdvBody").smart_ptr<TAdvBodyPtr>("AdvBodyPtr");
    class_<TRig, base<Object>>("Rig").smart_ptr<TRigPtr>("RigPtr");
    class_<TZone, base<Object>>("Zone").smart_ptr<TZonePtr>("ZonePtr");
    class_<TColEvent, base<Object>>("ColEvent").smart_ptr<TColEventPtr>("ColEventPtr");

#define SM_S(W, Op, R, N, P) web::Proc<decltype(&W##Op), &W##Op, web::IsZero(#R)>::Register(#W #Op);
#define SM_O_AS(W, CName, Op, R, N, P)                                                         \
    web::Proc<SMX_R_##R (*)(const std::shared_ptr<T##W>& SM_COMMA_##N SM_LIST(SMX_DECL, N, P)), \
              &W##Op, web::IsZero(#R)>::Register(#W #CName);
#define SM_O(W, Op, R, N, P) SM_O_AS(W, Op, Op, R, N, P)
#define SM_NEW(W) web::Proc<decltype(&W##Create), &W##Create, false>::Register(#W "Create");
#define SMX_DECL(t, n) SMX_T_##t
#include "procedural_table.h"
#undef SM_S
#undef SM_O
#undef SM_O_AS
#undef SM_NEW
#undef SMX_DECL

    function("_start", &web::Started);
    function("_positions", &web::Positions);
    function("_velocities", &web::Velocities);
    function("_worldStateHash", &web::WorldStateHash);
    function("_softRingsBuild", &web::SoftRingsBuild);
    function("_softRingsFree", &web::SoftRingsFree);
    function("_softRingsHash", &web::SoftRingsHash);
    function("_batchedLanes", &web::BatchedLanes);
    function("_zoneRainHash", &web::ZoneRainHash);
    function("_heapInUse", &web::HeapInUse);
    constant("SOLVER_EXACT", int(TPhysics::SOLVER_EXACT));
    constant("SOLVER_BATCHED", int(TPhysics::SOLVER_BATCHED));
    constant("EVENT_MASS_MASS", int(TColEvent::MASS_MASS));
    constant("EVENT_MASS_ZONE", int(TColEvent::MASS_ZONE));
    constant("EVENT_MASS_BOUNDS", int(TColEvent::MASS_BOUNDS));
    constant("EVENT_CON_BREAK", int(TColEvent::CON_BREAK));
    constant("VERSION", std::string(SM_VERSION));
}

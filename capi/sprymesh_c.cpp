// The C interface over the procedural interface: both are made from the one table,
// and each C function calls the C++ function of the same row, converting handles,
// strings, arrays and callbacks on the way in and out. No exception leaves here.
#include "sprymesh_c.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "sprymesh.h"

// The C names of the step's phases are the C++ ones.
constexpr bool SamePhase(int c, int cpp) {
    return c == cpp;
}
static_assert(SamePhase(SM_PHASE_INTEGRATE, sm::TStepProfile::INTEGRATE) &&
                  SamePhase(SM_PHASE_COLOUR, sm::TStepProfile::COLOUR) &&
                  SamePhase(SM_PHASE_ZONES, sm::TStepProfile::ZONES) &&
                  SamePhase(SM_PHASE_WRITE_BACK, sm::TStepProfile::WRITE_BACK) &&
                  SamePhase(SM_PHASE_TOTAL + 1, sm::TStepProfile::PHASES),
              "the C phase numbers follow TStepProfile::Phase");

// A handle: one reference on a library object, and the kind it was made as, so a
// handle passed where any object is taken can be told apart.
namespace smc {
struct Handle {
    uint32_t kind = 0;
    sm::ObjectPtr object;
};
template <class H>
struct Traits;
}  // namespace smc

#define SMC_KINDS(X)                  \
    X(Mass, sm::TMass, 1)             \
    X(Constraint, sm::TConstraint, 2) \
    X(Body, sm::TBody, 3)             \
    X(AdvBody, sm::TAdvBody, 4)       \
    X(Rig, sm::TRig, 5)               \
    X(Zone, sm::TZone, 6)             \
    X(ColEvent, sm::TColEvent, 7)     \
    X(Image, sm::GfxImage, 8)         \
    X(QuadTree, sm::TQuadTree, 9)

#define SMC_DEFINE_KIND(K, C, n)                          \
    struct sm_##K : smc::Handle {};                       \
    template <>                                           \
    struct smc::Traits<sm_##K> {                          \
        using Class = C;                                  \
        static constexpr uint32_t kind = 0x534d0000u + n; \
    };
SMC_KINDS(SMC_DEFINE_KIND)

namespace smc {
namespace {

thread_local std::string lastError;
thread_local std::string lastPath;

template <class H>
using ClassOf = typename Traits<H>::Class;

/// The object of a handle (null for NULL).
template <class H>
std::shared_ptr<ClassOf<H>> Get(const H* h) {
    if (!h || !h->object) return nullptr;
    return std::static_pointer_cast<ClassOf<H>>(h->object);
}

/// A new handle on p (NULL for null).
template <class H, class P>
H* New(const std::shared_ptr<P>& p) {
    if (!p) return nullptr;
    H* h = new (std::nothrow) H;
    if (!h) return nullptr;
    h->kind = Traits<H>::kind;
    h->object = p;
    return h;
}

/// The object of any handle; null for NULL or for what is no handle.
sm::ObjectPtr AnyObject(const void* p) {
    auto h = static_cast<const Handle*>(p);
    if (!h) return nullptr;
    switch (h->kind) {
#define SMC_ANY_CASE(K, C, n) case Traits<sm_##K>::kind:
        SMC_KINDS(SMC_ANY_CASE)
#undef SMC_ANY_CASE
        return h->object;
        default:
            return nullptr;
    }
}

/// Thrown where a reference parameter was given NULL: the call does nothing.
struct NullHandle {};

template <class H>
ClassOf<H>& Ref(const H* h) {
    auto p = Get(h);
    if (!p) throw NullHandle{};
    return *p;
}

std::string Str(const char* s) {
    return s ? std::string(s) : std::string();
}

sm::StreamSource Path(const char* s) {
    lastPath = Str(s);
    return sm::StreamSource(lastPath);
}

// Out-parameters: a NULL pointer writes into a scratch value.
float& Out(float* p) {
    thread_local float scratch;
    return p ? *p : scratch;
}
int& Out(int* p) {
    thread_local int scratch;
    return p ? *p : scratch;
}

std::vector<float> Floats(const float* xy, int count) {
    return xy && count > 0 ? std::vector<float>(xy, xy + count) : std::vector<float>();
}
sm::FloatArray Area(const float* xy, int count) {
    return std::make_shared<std::vector<float>>(Floats(xy, count));
}

/// A C callback as the std::function the C++ interface takes; the handle it gets
/// lives on this frame.
template <class H>
std::function<int(const std::shared_ptr<ClassOf<H>>&)> Callback(int (*fn)(H*, void*), void* user) {
    return [fn, user](const std::shared_ptr<ClassOf<H>>& p) {
        if (!fn) return 0;
        H h;
        h.kind = Traits<H>::kind;
        h.object = p;
        return fn(&h, user);
    };
}

/// A hit in C, with the given handles for its mass and zone.
sm_QueryHit CHit(const sm::TQueryHit& h, sm_Mass* mass, sm_Zone* zone) {
    return sm_QueryHit{mass, zone, h.edge, h.x, h.y, h.nx, h.ny, h.fraction, h.distance};
}

/// A query's hit out-parameter: the C++ hit the call fills, copied into the caller's
/// struct (NULL: nowhere) when the call's full expression ends, with new handles.
class HitOut {
public:
    explicit HitOut(sm_QueryHit* out) : out_(out) {}
    HitOut(const HitOut&) = delete;
    HitOut& operator=(const HitOut&) = delete;
    ~HitOut() {
        if (!out_) return;
        *out_ = CHit(hit_, New<sm_Mass>(hit_.mass), New<sm_Zone>(hit_.zone));
    }
    operator sm::TQueryHit&() { return hit_; }

private:
    sm_QueryHit* out_;
    sm::TQueryHit hit_;
};

/// A query's callback as the std::function the C++ interface takes; the hit's
/// handles live on this frame.
template <class Result>
std::function<Result(const sm::TQueryHit&)> HitCallback(Result (*fn)(const sm_QueryHit*, void*),
                                                        void* user) {
    return [fn, user](const sm::TQueryHit& hit) -> Result {
        if (!fn) return 0;
        sm_Mass m;
        m.kind = Traits<sm_Mass>::kind;
        m.object = hit.mass;
        sm_Zone z;
        z.kind = Traits<sm_Zone>::kind;
        z.object = hit.zone;
        const sm_QueryHit h = CHit(hit, hit.mass ? &m : nullptr, hit.zone ? &z : nullptr);
        return fn(&h, user);
    };
}

std::vector<int> Ints(const int* values, int count) {
    return values && count > 0 ? std::vector<int>(values, values + count) : std::vector<int>();
}

template <class T>
std::shared_ptr<T> Shared(T& object) {
    return std::static_pointer_cast<T>(object.shared_from_this());
}

sm::ZoneResponse Response(sm_ZoneResponseFn fn, void* user) {
    if (!fn) return nullptr;  // the default response again
    return [fn, user](sm::TZone& zone, sm::TMass& mass, float nx, float ny, float depth) {
        sm_Zone z;
        z.kind = Traits<sm_Zone>::kind;
        z.object = Shared(zone);
        sm_Mass m;
        m.kind = Traits<sm_Mass>::kind;
        m.object = Shared(mass);
        return fn(&z, &m, nx, ny, depth, user);
    };
}

size_t CopyOut(const std::string& s, char* buf, size_t size) {
    if (buf && size > 0) {
        const size_t n = std::min(s.size(), size - 1);
        std::memcpy(buf, s.data(), n);
        buf[n] = '\0';
    }
    return s.size();
}

template <class H, class List>
int FillList(const List& list, H** out, int max) {
    int n = 0;
    for (const auto& p : list) {
        if (out && n < max) out[n] = New<H>(p);
        ++n;
    }
    return n;
}

/// One call of the table: clears the message, and words the failures.
class Call {
public:
    explicit Call(const char* name) : name_(name) {
        lastError.clear();
        lastPath.clear();
    }
    void Fail(const std::string& why) {
        lastError = std::string(name_) + ": " + why;
        if (!lastPath.empty()) lastError += " ('" + lastPath + "')";
    }
    void NullObject(const void* object) {
        if (!object) Fail("null handle");
    }
    void Caught() {
        try {
            throw;
        } catch (const NullHandle&) {
            Fail("null handle");
        } catch (const std::exception& e) {
            Fail(e.what());
        } catch (...) {
            Fail("failed");
        }
    }
    int Status(int result) {
        if (result == -1) Fail("failed");
        return result;
    }
    template <class H, class P>
    H* NewOrFail(const std::shared_ptr<P>& p) {
        if (!p) Fail("failed");
        return New<H>(p);
    }

private:
    const char* name_;
};

}  // namespace
}  // namespace smc

// How each type code's C argument becomes the C++ one.
#define SMCC_A_float(n) n
#define SMCC_A_int(n) n
#define SMCC_A_string(n) smc::Str(n)
#define SMCC_A_path(n) smc::Path(n)
#define SMCC_A_float_out(n) smc::Out(n)
#define SMCC_A_int_out(n) smc::Out(n)
#define SMCC_A_Mass(n) smc::Get(n)
#define SMCC_A_Constraint(n) smc::Get(n)
#define SMCC_A_Body(n) smc::Get(n)
#define SMCC_A_AdvBody(n) smc::Get(n)
#define SMCC_A_Rig(n) smc::Get(n)
#define SMCC_A_Zone(n) smc::Get(n)
#define SMCC_A_ColEvent(n) smc::Get(n)
#define SMCC_A_Image(n) smc::Get(n)
#define SMCC_A_BodyRef(n) smc::Ref(n)
#define SMCC_A_Object(n) smc::AnyObject(n)
#define SMCC_A_floats(n) smc::Floats(n, count)
#define SMCC_A_Area(n) smc::Area(n, count)
#define SMCC_A_MassFn(n) smc::Callback(n, user)
#define SMCC_A_ConstraintFn(n) smc::Callback(n, user)
#define SMCC_A_ZoneFn(n) smc::Callback(n, user)
#define SMCC_A_AdvBodyFn(n) smc::Callback(n, user)
#define SMCC_A_Response(n) smc::Response(n, user)
#define SMCC_A_ints(n) smc::Ints(n, count)
#define SMCC_A_Hit(n) smc::HitOut(n)
#define SMCC_A_RayFn(n) smc::HitCallback(n, user)
#define SMCC_A_BoxFn(n) smc::HitCallback(n, user)
#define SMCC_ARG(t, n) SMCC_A_##t(n)

// How each result code's C++ result becomes the C one.
#define SMCC_RETURN_zero(r) return r
#define SMCC_RETURN_int(r) return r
#define SMCC_RETURN_float(r) return r
#define SMCC_RETURN_string(r) return smc::CopyOut(r, buf, size)
#define SMCC_RETURN_status(r) return call.Status(r)
#define SMCC_RETURN_index(r) return call.Status(r)
#define SMCC_RETURN_World(r) return (r) ? 1 : 0
#define SMCC_RETURN_Mass(r) return smc::New<sm_Mass>(r)
#define SMCC_RETURN_Constraint(r) return smc::New<sm_Constraint>(r)
#define SMCC_RETURN_Body(r) return smc::New<sm_Body>(r)
#define SMCC_RETURN_AdvBody(r) return smc::New<sm_AdvBody>(r)
#define SMCC_RETURN_Rig(r) return smc::New<sm_Rig>(r)
#define SMCC_RETURN_Zone(r) return smc::New<sm_Zone>(r)
#define SMCC_RETURN_ColEvent(r) return smc::New<sm_ColEvent>(r)
#define SMCC_RETURN_Image(r) return smc::New<sm_Image>(r)
#define SMCC_RETURN_AdvBodyOrFail(r) return call.NewOrFail<sm_AdvBody>(r)
#define SMCC_RETURN_ZoneOrFail(r) return call.NewOrFail<sm_Zone>(r)
#define SMCC_RETURN_EventList(r) return smc::FillList(smc::Deref(r), out, max)
#define SMCC_RETURN_ConstraintList(r) return smc::FillList(r, out, max)
#define SMCC_RETURN_FloatList(r) return smc::FillList(smc::Deref(r), out, max)
#define SMCC_RETURN_IntList(r) return smc::FillList(r, out, max)
namespace smc {
namespace {
template <class T>
const std::vector<T>& Deref(const std::shared_ptr<std::vector<T>>& p) {
    static const std::vector<T> none;
    return p ? *p : none;
}
template <class T>
int FillList(const std::vector<T>& values, T* out, int max) {
    const int n = static_cast<int>(values.size());
    if (out && max > 0) std::copy_n(values.begin(), std::min(n, max), out);
    return n;
}
}  // namespace
}  // namespace smc

#define SMCC_BODY(name, R, call_)   \
    {                               \
        smc::Call call(name);       \
        try {                       \
            SMCC_RETURN_##R(call_); \
        } catch (...) {             \
            call.Caught();          \
        }                           \
        SMCC_ON_FAIL_##R;           \
        return {};                  \
    }
#define SMCC_ON_FAIL_string smc::CopyOut(std::string(), buf, size)
#define SMCC_ON_FAIL_zero
#define SMCC_ON_FAIL_int
#define SMCC_ON_FAIL_float
#define SMCC_ON_FAIL_status return -1
#define SMCC_ON_FAIL_index return -1
#define SMCC_ON_FAIL_World
#define SMCC_ON_FAIL_Mass
#define SMCC_ON_FAIL_Constraint
#define SMCC_ON_FAIL_Body
#define SMCC_ON_FAIL_AdvBody
#define SMCC_ON_FAIL_Rig
#define SMCC_ON_FAIL_Zone
#define SMCC_ON_FAIL_ColEvent
#define SMCC_ON_FAIL_Image
#define SMCC_ON_FAIL_AdvBodyOrFail
#define SMCC_ON_FAIL_ZoneOrFail
#define SMCC_ON_FAIL_EventList
#define SMCC_ON_FAIL_ConstraintList
#define SMCC_ON_FAIL_FloatList
#define SMCC_ON_FAIL_IntList

namespace smc {
namespace {
// Memory buffers: a stream over the caller's bytes, and the bytes written handed
// back in a buffer of malloc's, released by sm_BufferRelease.
std::shared_ptr<sm::MemoryStream> Reader(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::make_shared<sm::MemoryStream>(bytes ? std::vector<uint8_t>(bytes, bytes + size)
                                                    : std::vector<uint8_t>());
}
int Hand(const sm::MemoryStream& mem, void** data, size_t* size) {
    const auto& bytes = mem.Bytes();
    void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (!copy) return -1;
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    if (data)
        *data = copy;
    else
        std::free(copy);
    if (size) *size = bytes.size();
    return 0;
}
}  // namespace
}  // namespace smc

#define SMCC_SELFNAME_Mass mass
#define SMCC_SELFNAME_Constraint constraint
#define SMCC_SELFNAME_Body body
#define SMCC_SELFNAME_AdvBody body
#define SMCC_SELFNAME_Rig rig
#define SMCC_SELFNAME_Zone zone
#define SMCC_SELFNAME_ColEvent event
#define SMCC_SELF(W) SMCC_SELFNAME_##W

extern "C" {

#define SM_S(W, Op, R, N, P)                   \
    SMC_R_##R sm_##W##Op SMC_PARAMS_S(R, N, P) \
        SMCC_BODY("sm_" #W #Op, R, sm::W##Op(SM_LIST(SMCC_ARG, N, P)))
#define SM_O_AS(W, CName, Op, R, N, P)               \
    SMC_R_##R sm_##W##CName SMC_PARAMS_O(W, R, N, P) \
        SMCC_BODY("sm_" #W #CName, R,                \
                  (call.NullObject(SMCC_SELF(W)),    \
                   sm::W##Op(smc::Get(SMCC_SELF(W)) SM_COMMA_##N SM_LIST(SMCC_ARG, N, P))))
#define SM_O(W, Op, R, N, P) SM_O_AS(W, Op, Op, R, N, P)
#define SM_NEW(W) sm_##W* sm_##W##Create(void) SMCC_BODY("sm_" #W "Create", W, sm::W##Create())
#include "sprymesh/procedural_table.h"
#undef SM_S
#undef SM_O
#undef SM_O_AS
#undef SM_NEW

// --- Start-up, versions, errors ------------------------------------------------
int sm_HostStart(int backend) {
    sm::HostStart(backend == SM_HOST_BACKEND_HEADLESS ? sm::HOST_BACKEND_HEADLESS
                                                      : sm::HOST_BACKEND_SDL_GL);
    return 0;
}
int sm_LibraryStart(void) {
    sm::LibraryStart();
    return 0;
}
const char* sm_Version(void) {
    return SM_VERSION;
}
int sm_AbiVersion(void) {
    return SM_ABI_VERSION;
}
const char* sm_LastError(void) {
    return smc::lastError.c_str();
}

// --- Handles -----------------------------------------------------------------
#define SMC_HANDLE_FUNCTIONS(K, C, n) \
    void sm_##K##Release(sm_##K* h) { \
        delete h;                     \
    }
SMC_KINDS(SMC_HANDLE_FUNCTIONS)
#define SMC_RETAIN(K)                                     \
    sm_##K* sm_##K##Retain(sm_##K* h) {                   \
        return h ? smc::New<sm_##K>(h->object) : nullptr; \
    }
SMC_RETAIN(Mass)
SMC_RETAIN(Constraint)
SMC_RETAIN(Body)
SMC_RETAIN(AdvBody)
SMC_RETAIN(Rig)
SMC_RETAIN(Zone)
SMC_RETAIN(ColEvent)
SMC_RETAIN(Image)

int sm_SameObject(const void* a, const void* b) {
    return smc::AnyObject(a) == smc::AnyObject(b) ? 1 : 0;
}
sm_Body* sm_AdvBodyAsBody(sm_AdvBody* body) {
    return smc::New<sm_Body>(smc::Get(body));
}

// --- Images, quadtrees, memory buffers, hooks ---------------------------------
sm_Image* sm_ImageLoad(const char* path, int flags) {
    smc::Call call("sm_ImageLoad");
    try {
        return call.NewOrFail<sm_Image>(sm::GfxLoadImage(smc::Path(path), flags));
    } catch (...) {
        call.Caught();
    }
    return nullptr;
}
sm_Image* sm_ImageCreate(int width, int height, const unsigned char* rgba) {
    smc::Call call("sm_ImageCreate");
    if (width <= 0 || height <= 0 || !rgba || width > 65536 || height > 65536) {
        call.Fail("no pixels");
        return nullptr;
    }
    try {
        sm::Pixmap pixels{width, height, {}};
        pixels.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
        return call.NewOrFail<sm_Image>(sm::GfxCreateImage(pixels, 0));
    } catch (...) {
        call.Caught();
    }
    return nullptr;
}
int sm_ImageGetWidth(sm_Image* image) {
    auto p = smc::Get(image);
    return p ? p->width : 0;
}
int sm_ImageGetHeight(sm_Image* image) {
    auto p = smc::Get(image);
    return p ? p->height : 0;
}

sm_QuadTree* sm_ZoneGetQuadTree(sm_Zone* zone) {
    auto z = smc::Get(zone);
    return z ? smc::New<sm_QuadTree>(z->QuadTree()) : nullptr;
}
int sm_QuadTreeGetCell(sm_QuadTree* tree, float* x, float* y, float* w, float* h, int* children) {
    auto t = smc::Get(tree);
    if (!t) return 0;
    smc::Out(x) = t->posX;
    smc::Out(y) = t->posY;
    smc::Out(w) = t->sizeX;
    smc::Out(h) = t->sizeY;
    smc::Out(children) = static_cast<int>(t->childList.size());
    return 0;
}

sm_AdvBody* sm_AdvBodyLoadMemory(const void* data, size_t size, int activate) {
    smc::Call call("sm_AdvBodyLoadMemory");
    try {
        return call.NewOrFail<sm_AdvBody>(
            sm::TAdvBody::Load(sm::StreamSource(smc::Reader(data, size)), activate));
    } catch (...) {
        call.Caught();
    }
    return nullptr;
}
int sm_AdvBodySaveMemory(sm_AdvBody* body, void** data, size_t* size) {
    smc::Call call("sm_AdvBodySaveMemory");
    if (data) *data = nullptr;
    if (size) *size = 0;
    try {
        auto b = smc::Get(body);
        if (!b) {
            call.Fail("null handle");
            return -1;
        }
        auto mem = std::make_shared<sm::MemoryStream>();
        if (call.Status(b->Save(sm::StreamSource(mem), 0, 1)) != 0) return -1;
        return call.Status(smc::Hand(*mem, data, size));
    } catch (...) {
        call.Caught();
    }
    return -1;
}
sm_Zone* sm_ZoneLoadMemory(const void* data, size_t size, int flags) {
    smc::Call call("sm_ZoneLoadMemory");
    try {
        return call.NewOrFail<sm_Zone>(
            sm::TZone::Load(sm::StreamSource(smc::Reader(data, size)), flags));
    } catch (...) {
        call.Caught();
    }
    return nullptr;
}
int sm_ZoneSaveMemory(sm_Zone* zone, void** data, size_t* size) {
    smc::Call call("sm_ZoneSaveMemory");
    if (data) *data = nullptr;
    if (size) *size = 0;
    try {
        auto z = smc::Get(zone);
        if (!z) {
            call.Fail("null handle");
            return -1;
        }
        auto mem = std::make_shared<sm::MemoryStream>();
        if (call.Status(z->Save(sm::StreamSource(mem), 0, 1)) != 0) return -1;
        return call.Status(smc::Hand(*mem, data, size));
    } catch (...) {
        call.Caught();
    }
    return -1;
}
void sm_BufferRelease(void* data) {
    std::free(data);
}

int sm_ColEventAddHook(sm_ColEventHookFn fn, void* user) {
    smc::Call call("sm_ColEventAddHook");
    if (!fn) {
        call.Fail("no function");
        return -1;
    }
    try {
        sm::LibraryStart();
        return sm::HookAdd(sm::TColEvent::HookId(),
                           [fn, user](int, const sm::ObjectPtr& data, void*) -> sm::ObjectPtr {
                               auto event = std::dynamic_pointer_cast<sm::TColEvent>(data);
                               if (!event) return data;
                               sm_ColEvent h;
                               h.kind = smc::Traits<sm_ColEvent>::kind;
                               h.object = event;
                               return fn(&h, user) ? data : nullptr;
                           });
    } catch (...) {
        call.Caught();
    }
    return -1;
}
int sm_ColEventRemoveHook(int hook) {
    sm::HookRemove(sm::TColEvent::HookId(), hook);
    return 0;
}

}  // extern "C"

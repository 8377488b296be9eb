// The C interface over the procedural interface: both are made from the one table.
// The functions of the table are written by tools/gen_interface.py into
// sprymesh_c_table.inc, included at the end; each runs through smc::Run, which keeps
// a second thread out, checks the handles and turns failures into sm_LastError().
// This file holds what those functions use and the functions beside the table.
// No exception leaves here.
#include "sprymesh_c.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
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

// A handle: one reference on a library object, and the kind it was made as, so that
// every function can refuse a handle of another kind before touching its object.
namespace smc {
struct Handle {
    uint32_t kind = 0;
    sm::ObjectPtr object;
};
template <class H>
struct Traits;
}  // namespace smc

#define SMC_KINDS(X)                                 \
    X(Mass, sm::TMass, 1, "mass")                    \
    X(Constraint, sm::TConstraint, 2, "constraint")  \
    X(Body, sm::TBody, 3, "body")                    \
    X(AdvBody, sm::TAdvBody, 4, "advanced body")     \
    X(Rig, sm::TRig, 5, "rig")                       \
    X(Zone, sm::TZone, 6, "zone")                    \
    X(ColEvent, sm::TColEvent, 7, "collision event") \
    X(Image, sm::GfxImage, 8, "image")               \
    X(QuadTree, sm::TQuadTree, 9, "quadtree")

#define SMC_DEFINE_KIND(K, C, n, word)                    \
    struct sm_##K : smc::Handle {};                       \
    template <>                                           \
    struct smc::Traits<sm_##K> {                          \
        using Class = C;                                  \
        static constexpr uint32_t kind = 0x534d0000u + n; \
        static constexpr const char* name = word;         \
    };
SMC_KINDS(SMC_DEFINE_KIND)

namespace smc {
namespace {

thread_local std::string lastError;
thread_local std::string lastPath;

template <class H>
using ClassOf = typename Traits<H>::Class;

/// The word for a handle's kind ("mass", "zone", ...), or null for what is no handle.
const char* KindName(uint32_t kind) {
    switch (kind) {
#define SMC_NAME_CASE(K, C, n, word) \
    case Traits<sm_##K>::kind:       \
        return word;
        SMC_KINDS(SMC_NAME_CASE)
#undef SMC_NAME_CASE
        default:
            return nullptr;
    }
}

/// "a mass", "an image".
std::string Article(const std::string& word) {
    return (std::string("aeiou").find(word[0]) != std::string::npos ? "an " : "a ") + word;
}

/// A handle of a kind the function does not take, or NULL where it needs one: the
/// call does nothing and returns 0 or NULL.
struct Refused {
    std::string why;
};

/// Refuses h unless it is NULL or a handle of the kind H (or of a kind whose class
/// derives from H's: an advanced body is a body).
template <class H>
void CheckKind(const void* p, const char* arg) {
    if (!p) return;
    const uint32_t kind = static_cast<const Handle*>(p)->kind;
    if (kind == Traits<H>::kind) return;
    if (std::is_same_v<H, sm_Body> && kind == Traits<sm_AdvBody>::kind) return;
    const char* got = KindName(kind);
    throw Refused{std::string("argument '") + arg + "' is " +
                  (got ? Article(got) + " handle" : "no handle") + ", not " +
                  Article(Traits<H>::name) + " handle"};
}

/// The object of a handle (null for NULL), which must be of the kind H.
template <class H>
std::shared_ptr<ClassOf<H>> Get(const H* h, const char* arg = "handle") {
    CheckKind<H>(h, arg);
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

/// The object of any handle; null for NULL; refused for what is no handle.
sm::ObjectPtr AnyObject(const void* p, const char* arg) {
    auto h = static_cast<const Handle*>(p);
    if (!h) return nullptr;
    if (!KindName(h->kind)) throw Refused{std::string("argument '") + arg + "' is no handle"};
    return h->object;
}

std::string Str(const char* s) {
    return s ? std::string(s) : std::string();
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
std::vector<int> Ints(const int* values, int count) {
    return values && count > 0 ? std::vector<int>(values, values + count) : std::vector<int>();
}

/// The library's handle of kind H on p, for a callback: it lives on the caller's frame.
template <class H, class P>
H Borrowed(const std::shared_ptr<P>& p) {
    H h;
    h.kind = Traits<H>::kind;
    h.object = p;
    return h;
}

/// A C callback as the std::function the C++ interface takes.
template <class H>
std::function<int(const std::shared_ptr<ClassOf<H>>&)> Callback(int (*fn)(H*, void*), void* user) {
    return [fn, user](const std::shared_ptr<ClassOf<H>>& p) {
        if (!fn) return 0;
        H h = Borrowed<H>(p);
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

/// A query's callback as the std::function the C++ interface takes.
template <class Result>
std::function<Result(const sm::TQueryHit&)> HitCallback(Result (*fn)(const sm_QueryHit*, void*),
                                                        void* user) {
    return [fn, user](const sm::TQueryHit& hit) -> Result {
        if (!fn) return 0;
        sm_Mass m = Borrowed<sm_Mass>(hit.mass);
        sm_Zone z = Borrowed<sm_Zone>(hit.zone);
        const sm_QueryHit h = CHit(hit, hit.mass ? &m : nullptr, hit.zone ? &z : nullptr);
        return fn(&h, user);
    };
}

template <class T>
std::shared_ptr<T> Shared(T& object) {
    return std::static_pointer_cast<T>(object.shared_from_this());
}

sm::ZoneResponse Response(sm_ZoneResponseFn fn, void* user) {
    if (!fn) return nullptr;  // the default response again
    return [fn, user](sm::TZone& zone, sm::TMass& mass, float nx, float ny, float depth) {
        sm_Zone z = Borrowed<sm_Zone>(Shared(zone));
        sm_Mass m = Borrowed<sm_Mass>(Shared(mass));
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
/// An empty string in the caller's buffer, what a call that fails leaves there.
void ClearOut(char* buf, size_t size) {
    if (buf && size > 0) buf[0] = '\0';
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

/// Why a class-level Create made nothing.
const char* WhyNothingMade(const std::string& name) {
    if (name == "sm_ConstraintCreate") return "a constraint needs two masses (m1 and m2)";
    if (name == "sm_ZoneCreate") return "a zone needs at least two vertices (count >= 4)";
    return "nothing was made";
}

// One call at a time: the thread inside a call holds `busy`; a call of another
// thread that finds it held is refused. A callback calling back in on the same
// thread is inside already (depth > 0).
std::atomic<bool> busy{false};
thread_local int depth = 0;

/// One call of the interface: clears the message, keeps a second thread out, checks
/// the handles and words the failures.
class Call {
public:
    explicit Call(const char* name) : name_(name) {
        lastError.clear();
        lastPath.clear();
        if (depth == 0 && busy.exchange(true, std::memory_order_acquire)) return;
        entered_ = true;
        ++depth;
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call() {
        if (entered_ && --depth == 0) busy.store(false, std::memory_order_release);
    }
    /// False when another thread is inside a call (the message says so).
    bool Entered() {
        if (!entered_) Fail("called from two threads at once");
        return entered_;
    }
    void Fail(const std::string& why) {
        lastError = std::string(name_) + ": " + why;
        if (!lastPath.empty()) lastError += " ('" + lastPath + "')";
    }
    void Caught() {
        try {
            throw;
        } catch (const std::exception& e) {
            Fail(e.what());
        } catch (...) {
            Fail("failed");
        }
    }

    // The arguments: the object of a per-object function (NULL refused), a handle
    // (NULL passes as null), a reference (NULL refused), any object, a path.
    template <class H>
    std::shared_ptr<ClassOf<H>> Self(const H* h, const char* arg) {
        auto p = Get(h, arg);
        if (!p) throw Refused{"null handle"};
        return p;
    }
    template <class H>
    std::shared_ptr<ClassOf<H>> Arg(const H* h, const char* arg) {
        return Get(h, arg);
    }
    template <class H>
    ClassOf<H>& Ref(const H* h, const char* arg) {
        auto p = Get(h, arg);
        if (!p) throw Refused{std::string("argument '") + arg + "' is a null handle"};
        return *p;
    }
    sm::ObjectPtr Any(const void* p, const char* arg) { return AnyObject(p, arg); }
    sm::StreamSource Path(const char* s) {
        lastPath = Str(s);
        return sm::StreamSource(lastPath);
    }

    // The results: -1 for a status says it failed; a null object made or loaded
    // says why.
    int Status(int result) {
        if (result == -1) Fail("failed");
        return result;
    }
    template <class H, class P>
    H* Made(const std::shared_ptr<P>& p) {
        if (!p) Fail(WhyNothingMade(name_));
        return New<H>(p);
    }
    /// A new handle on what load() loads; when it loads nothing (or the file reader
    /// throws, as a zone's does on a file cut short) the loader's reason.
    template <class H, class F>
    H* Load(F&& load) {
        std::shared_ptr<ClassOf<H>> p;
        try {
            p = load();
        } catch (const sm::StreamError&) {
        }
        if (!p) {
            std::string why = ClassOf<H>::LastLoadError();
            std::error_code ec;
            if (why == "cannot be opened" && !lastPath.empty() &&
                !std::filesystem::exists(std::filesystem::symlink_status(lastPath, ec)))
                why = "no such file";
            Fail(why.empty() ? "failed" : why);
        }
        return New<H>(p);
    }

private:
    const char* name_;
    bool entered_ = false;
};

/// Runs one call: fn(call) gives the result. A call refused (another thread inside,
/// a NULL object, a handle of the wrong kind) returns R{}; one that throws returns
/// failed; either leaves the reason in sm_LastError().
template <class R, class F>
R Run(const char* name, R failed, F&& fn) {
    Call call(name);
    if (!call.Entered()) return R{};
    try {
        return fn(call);
    } catch (const Refused& r) {
        call.Fail(r.why);
        return R{};
    } catch (...) {
        call.Caught();
    }
    return failed;
}
template <class R, class F>
R Run(const char* name, F&& fn) {
    return Run<R>(name, R{}, std::forward<F>(fn));
}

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

extern "C" {

#include "sprymesh_c_table.inc"

// --- Start-up, versions, errors ------------------------------------------------
int sm_HostStart(int backend) {
    return smc::Run<int>("sm_HostStart", [&](smc::Call&) {
        sm::HostStart(backend == SM_HOST_BACKEND_HEADLESS ? sm::HOST_BACKEND_HEADLESS
                                                          : sm::HOST_BACKEND_SDL_GL);
        return 0;
    });
}
int sm_LibraryStart(void) {
    return smc::Run<int>("sm_LibraryStart", [&](smc::Call&) {
        sm::LibraryStart();
        return 0;
    });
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
#define SMC_HANDLE_FUNCTIONS(K, C, n, word)                 \
    void sm_##K##Release(sm_##K* h) {                       \
        smc::Run<int>("sm_" #K "Release", [&](smc::Call&) { \
            smc::CheckKind<sm_##K>(h, "handle");            \
            delete h;                                       \
            return 0;                                       \
        });                                                 \
    }
SMC_KINDS(SMC_HANDLE_FUNCTIONS)
#define SMC_RETAIN(K)                                                      \
    sm_##K* sm_##K##Retain(sm_##K* h) {                                    \
        return smc::Run<sm_##K*>("sm_" #K "Retain", [&](smc::Call& call) { \
            return smc::New<sm_##K>(call.Arg(h, "handle"));                \
        });                                                                \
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
    return smc::Run<int>("sm_SameObject", [&](smc::Call& call) {
        return call.Any(a, "a") == call.Any(b, "b") ? 1 : 0;
    });
}
sm_Body* sm_AdvBodyAsBody(sm_AdvBody* body) {
    return smc::Run<sm_Body*>("sm_AdvBodyAsBody", [&](smc::Call& call) {
        return smc::New<sm_Body>(call.Arg(body, "body"));
    });
}

// --- Images, quadtrees, memory buffers, hooks ---------------------------------
sm_Image* sm_ImageLoad(const char* path, int flags) {
    return smc::Run<sm_Image*>("sm_ImageLoad", [&](smc::Call& call) {
        return call.Made<sm_Image>(sm::GfxLoadImage(call.Path(path), flags));
    });
}
sm_Image* sm_ImageCreate(int width, int height, const unsigned char* rgba) {
    return smc::Run<sm_Image*>("sm_ImageCreate", [&](smc::Call& call) -> sm_Image* {
        if (width <= 0 || height <= 0 || !rgba || width > 65536 || height > 65536) {
            call.Fail("no pixels");
            return nullptr;
        }
        sm::Pixmap pixels{width, height, {}};
        pixels.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
        return call.Made<sm_Image>(sm::GfxCreateImage(pixels, 0));
    });
}
int sm_ImageGetWidth(sm_Image* image) {
    return smc::Run<int>("sm_ImageGetWidth",
                         [&](smc::Call& call) { return call.Self(image, "image")->width; });
}
int sm_ImageGetHeight(sm_Image* image) {
    return smc::Run<int>("sm_ImageGetHeight",
                         [&](smc::Call& call) { return call.Self(image, "image")->height; });
}

sm_QuadTree* sm_ZoneGetQuadTree(sm_Zone* zone) {
    return smc::Run<sm_QuadTree*>("sm_ZoneGetQuadTree", [&](smc::Call& call) {
        return smc::New<sm_QuadTree>(call.Self(zone, "zone")->QuadTree());
    });
}
int sm_QuadTreeGetCell(sm_QuadTree* tree, float* x, float* y, float* w, float* h, int* children) {
    return smc::Run<int>("sm_QuadTreeGetCell", [&](smc::Call& call) {
        auto t = call.Self(tree, "tree");
        smc::Out(x) = t->posX;
        smc::Out(y) = t->posY;
        smc::Out(w) = t->sizeX;
        smc::Out(h) = t->sizeY;
        smc::Out(children) = static_cast<int>(t->childList.size());
        return 0;
    });
}

sm_AdvBody* sm_AdvBodyLoadMemory(const void* data, size_t size, int activate) {
    return smc::Run<sm_AdvBody*>("sm_AdvBodyLoadMemory", [&](smc::Call& call) {
        return call.Load<sm_AdvBody>([&] {
            return sm::TAdvBody::Load(sm::StreamSource(smc::Reader(data, size)), activate);
        });
    });
}
int sm_AdvBodySaveMemory(sm_AdvBody* body, void** data, size_t* size) {
    if (data) *data = nullptr;
    if (size) *size = 0;
    return smc::Run<int>("sm_AdvBodySaveMemory", -1, [&](smc::Call& call) {
        auto b = call.Self(body, "body");
        auto mem = std::make_shared<sm::MemoryStream>();
        if (call.Status(b->Save(sm::StreamSource(mem), 0, 1)) != 0) return -1;
        return call.Status(smc::Hand(*mem, data, size));
    });
}
sm_Zone* sm_ZoneLoadMemory(const void* data, size_t size, int flags) {
    return smc::Run<sm_Zone*>("sm_ZoneLoadMemory", [&](smc::Call& call) {
        return call.Load<sm_Zone>(
            [&] { return sm::TZone::Load(sm::StreamSource(smc::Reader(data, size)), flags); });
    });
}
int sm_ZoneSaveMemory(sm_Zone* zone, void** data, size_t* size) {
    if (data) *data = nullptr;
    if (size) *size = 0;
    return smc::Run<int>("sm_ZoneSaveMemory", -1, [&](smc::Call& call) {
        auto z = call.Self(zone, "zone");
        auto mem = std::make_shared<sm::MemoryStream>();
        if (call.Status(z->Save(sm::StreamSource(mem), 0, 1)) != 0) return -1;
        return call.Status(smc::Hand(*mem, data, size));
    });
}
void sm_BufferRelease(void* data) {
    std::free(data);
}

int sm_ColEventAddHook(sm_ColEventHookFn fn, void* user) {
    return smc::Run<int>("sm_ColEventAddHook", -1, [&](smc::Call& call) {
        if (!fn) {
            call.Fail("no function");
            return -1;
        }
        sm::LibraryStart();
        return sm::HookAdd(sm::TColEvent::HookId(),
                           [fn, user](int, const sm::ObjectPtr& data, void*) -> sm::ObjectPtr {
                               auto event = std::dynamic_pointer_cast<sm::TColEvent>(data);
                               if (!event) return data;
                               sm_ColEvent h = smc::Borrowed<sm_ColEvent>(event);
                               return fn(&h, user) ? data : nullptr;
                           });
    });
}
int sm_ColEventRemoveHook(int hook) {
    return smc::Run<int>("sm_ColEventRemoveHook", [&](smc::Call&) {
        sm::HookRemove(sm::TColEvent::HookId(), hook);
        return 0;
    });
}

}  // extern "C"

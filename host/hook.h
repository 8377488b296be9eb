#pragma once
/// Hook service: numbered chains of functions run in registration order.
#include <functional>

#include "object.h"

namespace sm {

/// A hook receives the id, the data from the previous hook and its own context,
/// and returns the data handed to the next hook.
using HookFn = std::function<ObjectPtr(int id, const ObjectPtr& data, void* context)>;

/// Returns a new, unused hook id (1, 2, 3, ...).
int HookAllocId();
/// Registers fn at the end of the chain of id; returns a handle for HookRemove.
int HookAdd(int id, HookFn fn, void* context = nullptr);
/// Removes a hook registered by HookAdd; unknown handles are ignored.
void HookRemove(int id, int handle);
/// True when at least one hook is registered under id.
bool HookHas(int id);

namespace detail {
extern int hookChains;  // ids with at least one hook
}
/// True when any id has a hook; no lookup, for hot paths to skip HookHas.
inline bool HookAny() {
    return detail::hookChains != 0;
}
/// Runs the chain of id on data and returns what the last hook returned
/// (data itself when the chain is empty).
ObjectPtr HookRun(int id, ObjectPtr data);

}  // namespace sm

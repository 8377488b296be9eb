#include "hook.h"

#include <map>
#include <memory>
#include <vector>

namespace sm {
namespace {

struct HookEntry {
    int handle;
    HookFn fn;
    void* context;
};
using Chain = std::vector<HookEntry>;

// Chains are replaced, never edited in place: a running chain keeps its own
// snapshot alive, so a hook may add or remove hooks (even itself) while it runs,
// and running a chain costs no allocation.
std::map<int, std::shared_ptr<const Chain>>& Chains() {
    static std::map<int, std::shared_ptr<const Chain>> chains;
    return chains;
}

/// Keeps detail::hookChains equal to the number of chains.
void CountChains() {
    detail::hookChains = static_cast<int>(Chains().size());
}

int lastId = 0;
int lastHandle = 0;

}  // namespace

int detail::hookChains = 0;

int HookAllocId() {
    return ++lastId;
}

int HookAdd(int id, HookFn fn, void* context) {
    auto& slot = Chains()[id];
    auto next = slot ? std::make_shared<Chain>(*slot) : std::make_shared<Chain>();
    next->push_back({++lastHandle, std::move(fn), context});
    slot = std::move(next);
    CountChains();
    return lastHandle;
}

void HookRemove(int id, int handle) {
    auto found = Chains().find(id);
    if (found == Chains().end()) return;
    const Chain& chain = *found->second;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i].handle != handle) continue;
        if (chain.size() == 1) {
            Chains().erase(found);
            CountChains();
        } else {
            auto next = std::make_shared<Chain>(chain);
            next->erase(next->begin() + static_cast<long>(i));
            found->second = std::move(next);
        }
        return;
    }
}

bool HookHas(int id) {
    return Chains().count(id) != 0;
}

ObjectPtr HookRun(int id, ObjectPtr data) {
    auto found = Chains().find(id);
    if (found == Chains().end()) return data;
    std::shared_ptr<const Chain> chain = found->second;
    for (const HookEntry& entry : *chain) data = entry.fn(id, data, entry.context);
    return data;
}

}  // namespace sm

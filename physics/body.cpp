#include "body.h"

#include "constraint.h"
#include "internal/physics_internal.h"

namespace sm {

TBody::~TBody() {
    // A body held by a caller's global can outlive the tables at program exit;
    // there is no world left to release its constraints from then.
    if (!detail::TablesGone()) TBody::Clear();
}

int TBody::SetName(const std::string& n) {
    name = n;
    return 0;
}
std::string TBody::GetName() {
    return name;
}

std::list<TConstraintPtr> TBody::GetConstraints() {
    return conList;
}

int TBody::Free() {
    return TBody::Clear();
}

int TBody::Clear() {
    // Released from a detached list: a release that discards another body cannot
    // reach this list while it is walked.
    std::list<TConstraintPtr> list;
    list.swap(conList);
    for (const TConstraintPtr& c : list) {
        if (!c) continue;
        detail::DropHolder(*c, this);
        c->SubRef();
    }
    return 0;
}

}  // namespace sm

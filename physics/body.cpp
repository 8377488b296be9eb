#include "body.h"

#include "constraint.h"

namespace sm {

TBody::~TBody() {
    TBody::Clear();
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
        if (c) c->SubRef();
    }
    return 0;
}

}  // namespace sm

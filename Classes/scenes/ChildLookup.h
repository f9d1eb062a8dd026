// Finding a child by tag where the scene expects it to be: a missing child, or a missing parent,
// gives one log line naming the tags and a detached stand-in node, so what the caller does with it
// goes nowhere instead of through a null pointer.
#pragma once

#include <memory>

#include "eng/Log.h"
#include "eng/Node.h"

// The child of `parent` with `tag` (of type T), or the stand-in after one error line.
template <class T = eng::Node>
T& childByTag(const eng::Node* parent, int tag) {
    if (parent) {
        if (T* child = parent->getChildByTag<T>(tag)) return *child;
        eng::log(eng::LogLevel::Error, "node %d has no child with tag %d", parent->getTag(), tag);
    } else {
        eng::log(eng::LogLevel::Error, "no node to look up the child with tag %d in", tag);
    }
    // Never in the tree, so it is never drawn; each type has its own.
    static const std::shared_ptr<T> standIn = eng::make<T>();
    return *standIn;
}

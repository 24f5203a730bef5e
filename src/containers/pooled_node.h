// Nodes for the containers that are built on a vtl_Container.
#pragma once

#include <new>

#include "vantil/containers/factory.h"

namespace vtl {

/// A copy of `contents` in an element of the container's factory; null if it has no factory or that has no element.
template <class Node>
Node* takeNode(const vtl_Container& container, const Node& contents) {
  void* element = container.factory ? vtl_Factory_alloc(container.factory) : nullptr;
  return element ? new (element) Node(contents) : nullptr;
}

}  // namespace vtl

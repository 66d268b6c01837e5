// The node pool: one block of nodes, handed out in order and given back by count.
#include "runtime/pathfind/node_factory.h"

#include <new>

namespace kvn {

NodeFactory::~NodeFactory() { ::operator delete(nodes_); }

bool NodeFactory::AllocatePool(int32_t count) {
  if (count < 1) return false;
  ::operator delete(nodes_);
  nodes_ = nullptr;
  capacity_ = 0;
  used_ = 0;
  // Raw storage: a node starts its life when it is taken, so untouched nodes cost no memory.
  nodes_ = static_cast<Node*>(::operator new(sizeof(Node) * static_cast<size_t>(count), std::nothrow));
  if (!nodes_) return false;
  capacity_ = count;
  return true;
}

void NodeFactory::ReturnNode() {
  if (used_ > 0) --used_;
}

}  // namespace kvn

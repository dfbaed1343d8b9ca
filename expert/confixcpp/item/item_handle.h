// The counted item handle: how the cache, its queries, background tasks and the plug-and-play
// worker share one item. The item lives until the last of them drops its reference.
#pragma once

#include "confixcpp/item/item.h"
#include "confixcpp/item/shared_ptr.h"
#include "confixcpp/item/shared_ptr_helper.h"

#include <memory>
#include <utility>

namespace confixcpp {

using ItemHandle = SharedPtr<Item>;

// A new handle over a new item of class T made from args; throws std::bad_alloc when memory runs
// out (nothing is left behind) and whatever T's constructor throws.
template <typename T, typename... Args> ItemHandle makeItemHandle(Args&&... args)
{
    return ItemHandle::Make(std::make_unique<T>(std::forward<Args>(args)...));
}

} // namespace confixcpp

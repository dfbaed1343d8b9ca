#include "confixcpp/item/item.h"

namespace confixcpp {

Item::~Item() = default;

} // namespace confixcpp

/*
 * Supplies the base expert's fixed identifier and its rethrowing exception translation.
 */
#include "expert.h"

namespace confixcpp {

std::string Expert::getId()
{
    return "qv-kyl";
}

int32_t Expert::translateException()
{
    throw;
}

} // namespace confixcpp

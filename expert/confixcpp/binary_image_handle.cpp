/*
 * Each getter lets the image fill a local and throws if the result is negative; any success,
 * S_FALSE included, answers what the image wrote.
 */
#include "binary_image_handle.h"

#include "hresult_exception.h"

namespace confixcpp {

uint64_t BinaryImageHandle::GetSize() const
{
    uint64_t size = 0;
    const HRESULT result = m_image.GetSize(&size);
    if (FAILED(result)) CONFIXCPP_THROW_RESULT(result);
    return size;
}

const uint8_t* BinaryImageHandle::GetData() const
{
    const uint8_t* data = nullptr;
    const HRESULT result = m_image.GetData(&data);
    if (FAILED(result)) CONFIXCPP_THROW_RESULT(result);
    return data;
}

} // namespace confixcpp

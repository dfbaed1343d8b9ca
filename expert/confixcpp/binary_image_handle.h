// BinaryImageHandle: how the expert reads a host image object, the bytes of a firmware package
// that the host hands over. A failing call of the object is thrown as a HResultException with
// the object's own result, so that the host gets back what its object answered.
#pragma once

#include <qvkylcfe/cxhostobjects.h>

#include <cstdint>

namespace confixcpp {

class BinaryImageHandle {
public:
    // Takes no reference: whoever makes the handle keeps the object alive while it is used.
    explicit BinaryImageHandle(IcxSysBinaryImage& image) noexcept : m_image(image) {}

    // The number of bytes of the image.
    uint64_t GetSize() const;
    // The address of those bytes, valid while the object lives.
    const uint8_t* GetData() const;

private:
    IcxSysBinaryImage& m_image;
};

} // namespace confixcpp

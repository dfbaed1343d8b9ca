// Owning references to the expert's interfaces and its BSTRs, as unique pointers whose deleter
// gives the reference (or the string) back.
#pragma once

#include <qvkylcfe/qvkylcfe.h>

#include <memory>

namespace kylcfg {

struct tReleaseInterface {
    void operator()(IUnknown* object) const noexcept { object->Release(); }
};

// Holds one reference: made from an out parameter the expert filled, or by queryFace.
template <typename Interface> using tComRef = std::unique_ptr<Interface, tReleaseInterface>;

// Another face of the same object, or null when it has none.
template <typename Wanted, typename Interface> tComRef<Wanted> queryFace(Interface* object)
{
    void* face = nullptr;
    if (object == nullptr || object->QueryInterface(cxIidOf<Wanted>, &face) != S_OK) return {};
    return tComRef<Wanted>(static_cast<Wanted*>(face));
}

struct tFreeBstr {
    void operator()(OLECHAR* text) const noexcept { SysFreeString(text); }
};

// Holds a BSTR the expert handed out.
using tBstr = std::unique_ptr<OLECHAR, tFreeBstr>;

} // namespace kylcfg

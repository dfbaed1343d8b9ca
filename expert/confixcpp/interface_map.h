// Interface maps: which identifiers an object answers in QueryInterface, and with which face.
//
// A class lists its entries in order:
//
//     using InterfaceMap = CQVComInterfaceMap<CQVComInterface<IcxSysExpert>,
//                                             CQVComInterface<IcxSysExpertInfo>,
//                                             CQVComInterface<IcxSysExpertPlugPlay>>;
//
// IUnknown is answered with the first entry's face, so every face yields the same IUnknown
// pointer. An interface a face derives from (IcxSysExpertInfo under IcxSysExpert) is answered by
// the same subobject.
#pragma once

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxidentifiers.h>

// Answers *Iid with the object's Face, which must be an unambiguous base of the object.
template <const IID* Iid, typename Face> struct CQVComInterfaceId {
    // The face with one reference added, as QueryInterface hands it out.
    template <typename Object> static void* Take(Object& object) noexcept
    {
        Face* face = &object;
        face->AddRef();
        return face;
    }

    // Take when iid is this entry's identifier, otherwise null.
    template <typename Object> static void* Find(Object& object, REFIID iid) noexcept
    {
        return iid == *Iid ? Take(object) : nullptr;
    }
};

// Answers the identifier of Interface (cxIidOf) with the object's Interface face.
template <typename Interface>
using CQVComInterface = CQVComInterfaceId<&cxIidOf<Interface>, Interface>;

template <typename First, typename... Rest> struct CQVComInterfaceMap {
    // QueryInterface over the entries: E_POINTER for a null out; otherwise out is set to null first
    // and receives the face with one reference added (S_OK), or stays null (E_NOINTERFACE).
    template <typename Object>
    static HRESULT QueryInterface(Object& object, REFIID iid, void** out) noexcept
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        void* face = nullptr;
        if (iid == IID_IUnknown)
            face = First::Take(object);
        else
            (void)(((face = First::Find(object, iid)) != nullptr) || ... ||
                   ((face = Rest::Find(object, iid)) != nullptr));
        if (face == nullptr) return E_NOINTERFACE;
        *out = face;
        return S_OK;
    }
};

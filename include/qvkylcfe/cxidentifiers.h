// The identifiers of the host contract: one GUID per interface, the expert's class identifier,
// and cxIidOf<Interface>, which maps an interface type to its identifier at compile time.
#ifndef QVKYLCFE_CXIDENTIFIERS_H
#define QVKYLCFE_CXIDENTIFIERS_H

#include "cxbase.h"

// The interfaces are declared in their own headers; the identifiers need only their names.
struct IcxSysExpertInfo;
struct IcxSysExpert;
struct IcxSysExpertPlugPlay;
struct IcxSysExpertDiagnostic;
struct IcxSysExpertFirmware;
struct IcxSysPropertyBag;
struct IcxSysPropertyBag2;
struct IcxSysPropertyBag3;
struct IcxSysPropertyBag4;
struct IcxSysEnumPropertyTag;
struct IcxSysEnumStringList;
struct IcxSysNotificationSink;
struct IcxSysItemReceiver;
struct IcxSysBinaryImage;

// The five faces of the expert.
inline constexpr IID IID_IcxSysExpertInfo = {
    0x5F4F67FC, 0xB893, 0x4F19, {0x9B, 0x63, 0xCB, 0xCD, 0x69, 0xA1, 0xD5, 0xC7}};
inline constexpr IID IID_IcxSysExpert = {
    0x1B142A63, 0x94E8, 0x43D0, {0xAE, 0xF0, 0xA5, 0x76, 0x0B, 0x94, 0xCE, 0x91}};
inline constexpr IID IID_IcxSysExpertPlugPlay = {
    0x0EAE9BA0, 0x0AEB, 0x4ECB, {0x85, 0xA4, 0x19, 0x6A, 0xB3, 0x40, 0x56, 0x31}};
inline constexpr IID IID_IcxSysExpertDiagnostic = {
    0xE7C8A889, 0x4FD5, 0x4A94, {0xB4, 0x28, 0x31, 0xED, 0x62, 0xC1, 0x63, 0xB6}};
inline constexpr IID IID_IcxSysExpertFirmware = {
    0x7DFF04D7, 0x47D9, 0x4EB8, {0xB6, 0x6F, 0x51, 0x7D, 0x16, 0xF1, 0x8D, 0x3D}};

// The four versions of the property bag.
inline constexpr IID IID_IcxSysPropertyBag = {
    0x4DA0804F, 0x8B46, 0x4102, {0x92, 0x78, 0xD7, 0x5F, 0xAD, 0xCC, 0x68, 0xF7}};
inline constexpr IID IID_IcxSysPropertyBag2 = {
    0x821C650C, 0x7CF9, 0x4CB7, {0xA6, 0x53, 0x83, 0xDB, 0xA1, 0xF3, 0x3E, 0xC1}};
inline constexpr IID IID_IcxSysPropertyBag3 = {
    0x60A76842, 0x0CF6, 0x49E2, {0x9D, 0x4E, 0xF8, 0xEE, 0x80, 0x7E, 0xF4, 0x52}};
inline constexpr IID IID_IcxSysPropertyBag4 = {
    0x911F9778, 0x8E10, 0x45B0, {0x92, 0x2B, 0x62, 0xB1, 0x3F, 0x69, 0x20, 0x74}};

// The two enumerators.
inline constexpr IID IID_IcxSysEnumPropertyTag = {
    0x7ED9DB55, 0x7332, 0x47A3, {0x91, 0x21, 0x57, 0x82, 0x86, 0x56, 0x6E, 0xF7}};
inline constexpr IID IID_IcxSysEnumStringList = {
    0x9C8DC097, 0xE3BA, 0x498E, {0xA6, 0x13, 0xE4, 0xDF, 0xA1, 0x09, 0xE4, 0x4A}};

// The host's own objects that the expert calls.
inline constexpr IID IID_IcxSysNotificationSink = {
    0x81A615F2, 0x7DBB, 0x461D, {0xA5, 0x37, 0x3F, 0x97, 0x97, 0xA4, 0xAA, 0xE0}};
inline constexpr IID IID_IcxSysItemReceiver = {
    0xC41C0CF3, 0x2293, 0x4C4A, {0xBB, 0xB0, 0xC0, 0xE3, 0x21, 0xBC, 0xFC, 0xBD}};
inline constexpr IID IID_IcxSysBinaryImage = {
    0x33D036A3, 0xB7C2, 0x4B8A, {0xB8, 0xB4, 0xFF, 0x4F, 0x3C, 0xA3, 0x90, 0x4E}};

// How a host tells this expert apart from the others it loads (IcxSysExpertInfo::GetClassId).
inline constexpr CLSID kKylExpertClassId = {
    0x38EDF078, 0x17B2, 0x4986, {0x85, 0xF6, 0x87, 0xD0, 0xAB, 0x0D, 0x98, 0xBD}};

// cxInterfaceId<Interface>::value is the identifier of Interface; there is no primary definition,
// so asking for an interface without an identifier does not compile.
template <typename Interface> struct cxInterfaceId;

#define QVKYL_INTERFACE_ID(Interface)                                                              \
    template <> struct cxInterfaceId<Interface> {                                                  \
        static constexpr const IID& value = IID_##Interface;                                       \
    }

QVKYL_INTERFACE_ID(IUnknown);
QVKYL_INTERFACE_ID(IcxSysExpertInfo);
QVKYL_INTERFACE_ID(IcxSysExpert);
QVKYL_INTERFACE_ID(IcxSysExpertPlugPlay);
QVKYL_INTERFACE_ID(IcxSysExpertDiagnostic);
QVKYL_INTERFACE_ID(IcxSysExpertFirmware);
QVKYL_INTERFACE_ID(IcxSysPropertyBag);
QVKYL_INTERFACE_ID(IcxSysPropertyBag2);
QVKYL_INTERFACE_ID(IcxSysPropertyBag3);
QVKYL_INTERFACE_ID(IcxSysPropertyBag4);
QVKYL_INTERFACE_ID(IcxSysEnumPropertyTag);
QVKYL_INTERFACE_ID(IcxSysEnumStringList);
QVKYL_INTERFACE_ID(IcxSysNotificationSink);
QVKYL_INTERFACE_ID(IcxSysItemReceiver);
QVKYL_INTERFACE_ID(IcxSysBinaryImage);

#undef QVKYL_INTERFACE_ID

template <typename Interface> inline constexpr const IID& cxIidOf = cxInterfaceId<Interface>::value;

#endif

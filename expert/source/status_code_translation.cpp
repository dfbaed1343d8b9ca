#include "status_code_translation.h"

#include "status/exception.h"
#include "status/platform_codes.h"

#include <qvkylcfe/cxresult.h>

#include <cstddef>

namespace nQvKylConfixExpert_15_0 {

namespace {

struct CodeTranslation {
    int32_t statusCode;
    int32_t resultCode;
};

// Codes of the driver libraries and their wrappers, -388841 to -388801. Those between -388829
// and -388807 are not listed: like every code outside the range they go to the platform table.
constexpr CodeTranslation kDriverCodes[] = {
    {-388841, E_FAIL},        {-388840, E_FAIL},       {-388839, CX_E_DEVICE_NOT_PRESENT},
    {-388838, E_OUTOFMEMORY}, {-388837, E_FAIL},       {-388836, CX_E_FIRMWARE_BAD_IMAGE},
    {-388835, E_FAIL},        {-388834, E_FAIL},       {-388833, E_OUTOFMEMORY},
    {-388832, E_FAIL},        {-388831, E_INVALIDARG}, {-388830, E_INVALIDARG},
    {-388806, E_OUTOFMEMORY}, {-388805, E_NOTIMPL},    {-388804, E_NOTIMPL},
    {-388803, E_FAIL},        {-388802, E_INVALIDARG}, // kKylManErrInvalidParam
    {-388801, E_FAIL},                                 // kKylManErrSoftwareFault
};

// Codes of the platform layer, and success; any other code is a failure.
constexpr CodeTranslation kPlatformCodes[] = {
    {qverr::qvplaterr_memoryFull, E_OUTOFMEMORY},
    {-52002, E_NOTIMPL},
    {-52006, CX_E_ITEM_NOT_EXIST},
    {-52009, CX_E_DEVICE_NOT_PRESENT},
    {-52010, CX_E_DEVICE_NOT_PRESENT},
    {-52020, CX_E_DEVICE_NOT_PRESENT},
    {-52027, CX_E_RESOURCE_UNAVAILABLE},
    {0, S_OK},
};

template <std::size_t N>
const CodeTranslation* find(const CodeTranslation (&table)[N], int32_t statusCode) noexcept
{
    for (const CodeTranslation& row : table)
        if (row.statusCode == statusCode) return &row;
    return nullptr;
}

} // namespace

int32_t translateStatusCode(int32_t statusCode) noexcept
{
    if (const CodeTranslation* row = find(kDriverCodes, statusCode)) return row->resultCode;
    if (const CodeTranslation* row = find(kPlatformCodes, statusCode)) return row->resultCode;
    return E_FAIL;
}

int32_t translateStatusException()
{
    try {
        throw;
    } catch (const qverr::Exception& e) {
        return translateStatusCode(e.code());
    }
}

} // namespace nQvKylConfixExpert_15_0

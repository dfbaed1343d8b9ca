/*
 * Translates result codes into names, phrases and hex text from one table. findResult searches it
 * for resultName and resultMeaning, and resultText joins the hex form with the name. A code
 * outside the table is not an error: its name is empty, its meaning only tells success from
 * failure, and its text is the hex alone.
 */
#include "result_names.h"

#include <cstdint>
#include <cstdio>

namespace kylcfg {

namespace {

struct tKnownResult {
    HRESULT code;
    const char* name;
    const char* meaning;
};

// The search is linear and returns the first match, so the order matters only if two constants
// share a value; the earlier entry then wins.
const tKnownResult kKnownResults[] = {
    {S_OK, "S_OK", "success"},
    {S_FALSE, "S_FALSE", "success, with nothing to do or nothing to list"},
    {CX_S_DIAG_FLAG_IGNORED, "CX_S_DIAG_FLAG_IGNORED",
     "the plain diagnostic ran; the flag asked for was ignored"},
    {E_NOTIMPL, "E_NOTIMPL", "the item does not offer this operation"},
    {E_NOINTERFACE, "E_NOINTERFACE", "the object does not offer this interface"},
    {E_POINTER, "E_POINTER", "a pointer argument was null"},
    {E_ABORT, "E_ABORT", "the operation was aborted"},
    {E_FAIL, "E_FAIL", "the expert or a driver library failed"},
    {E_UNEXPECTED, "E_UNEXPECTED", "an unexpected failure"},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "access was denied"},
    {E_HANDLE, "E_HANDLE", "an invalid handle"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "out of memory"},
    {E_INVALIDARG, "E_INVALIDARG", "an argument was refused"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION", "the class cannot be aggregated"},
    {CX_E_TYPE_MISMATCH, "CX_E_TYPE_MISMATCH", "the tag holds a value of another type"},
    {CX_E_NOT_FOUND, "CX_E_NOT_FOUND", "the tag is absent"},
    {CX_E_ITEM_NOT_EXIST, "CX_E_ITEM_NOT_EXIST", "the expert holds no item of that name"},
    {CX_E_DIAG_UNSUPPORTED, "CX_E_DIAG_UNSUPPORTED",
     "the item cannot run the diagnostic asked for"},
    {CX_E_REFRESH_PENDING, "CX_E_REFRESH_PENDING",
     "the values are being fetched in the background"},
    {CX_E_URI_UNAUTHORIZED, "CX_E_URI_UNAUTHORIZED",
     "the process may not update firmware: it is not elevated"},
    {CX_E_RESOURCE_UNAVAILABLE, "CX_E_RESOURCE_UNAVAILABLE",
     "a platform resource the operation needs is not available"},
    {CX_E_DEVICE_NOT_PRESENT, "CX_E_DEVICE_NOT_PRESENT", "the device is not present"},
    {CX_E_FIRMWARE_WRONG_STATE, "CX_E_FIRMWARE_WRONG_STATE",
     "the item's firmware update state forbids the request"},
    {CX_E_FIRMWARE_BAD_IMAGE, "CX_E_FIRMWARE_BAD_IMAGE",
     "the package is unusable (its header, checksum, format or model list)"},
    {CX_E_FIRMWARE_OLDER_VERSION, "CX_E_FIRMWARE_OLDER_VERSION",
     "the package is older than the card's firmware"},
};

// The pointer refers to the static table and stays valid for the whole run; null means the code is
// not listed.
const tKnownResult* findResult(HRESULT result)
{
    for (const tKnownResult& known : kKnownResults)
        if (known.code == result) return &known;
    return nullptr;
}

} // namespace

std::string resultName(HRESULT result)
{
    const tKnownResult* known = findResult(result);
    // The empty string is the signal that resultText tests to leave the name out.
    return known != nullptr ? known->name : "";
}

std::string resultMeaning(HRESULT result)
{
    const tKnownResult* known = findResult(result);
    if (known != nullptr) return known->meaning;
    // SUCCEEDED looks at the sign: if not in the table, 0x00000002 would read as a success and
    // 0x80070002 as a failure.
    return SUCCEEDED(result) ? "a success code without a name" : "a failure code without a name";
}

std::string resultHex(HRESULT result)
{
    char text[16];
    // HRESULT is signed and %X expects an unsigned value. The casts keep the bit pattern, so
    // E_FAIL, -2147467259 as a number, prints as 0x80004005.
    std::snprintf(text, sizeof text, "0x%08X",
                  static_cast<unsigned>(static_cast<uint32_t>(result)));
    return text;
}

std::string resultText(HRESULT result)
{
    const std::string name = resultName(result);
    return name.empty() ? resultHex(result) : resultHex(result) + " " + name;
}

} // namespace kylcfg

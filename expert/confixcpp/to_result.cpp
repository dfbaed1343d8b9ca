#include "to_result.h"

#include "hresult_exception.h"

#include <qvkylcfe/cxbase.h>

#include <exception>
#include <new>

namespace confixcpp {

int32_t toResult(Expert* expert) noexcept
{
    try {
        if (expert != nullptr) return expert->translateException();
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const HResultException& e) {
        return e.code();
    } catch (const std::exception&) {
        return E_FAIL;
    } catch (long result) {
        // Codes thrown this way (throwResult) are HRESULTs; a 64-bit long keeps them in its low
        // 32 bits.
        return static_cast<int32_t>(result);
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace confixcpp

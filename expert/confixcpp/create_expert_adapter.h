// The body of the library's one export for an expert class T: the host receives the adapter over
// T with one reference and no expert yet; the host's Initialize builds the expert.
//
//     extern "C" HRESULT createKylConfixExpert(IcxSysExpert** expert)
//     {
//         return confixcpp::createExpertAdapter<cKylConfixExpert>(expert);
//     }
#pragma once

#include "confixcpp/com_object.h"
#include "confixcpp/expert_adapter.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxexpert.h>

#include <exception>
#include <new>

namespace confixcpp {

// E_POINTER for a null out, which is left alone; otherwise out is set to null first and then
// receives the adapter's main face with one reference (S_OK), or stays null when the adapter
// cannot be made (E_OUTOFMEMORY).
template <typename T> HRESULT createExpertAdapter(IcxSysExpert** expert) noexcept
{
    try {
        if (expert == nullptr) return E_POINTER;
        *expert = nullptr;
        using Adapter = CQVComObject<ExpertAdapter<T>>;
        Adapter* adapter = nullptr;
        const HRESULT result = Adapter::CreateInstance(&adapter);
        if (FAILED(result)) return result;
        IcxSysExpert* const face = adapter;
        face->AddRef();
        *expert = face;
        return S_OK;
    } catch (long result) {
        return static_cast<HRESULT>(result);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

} // namespace confixcpp

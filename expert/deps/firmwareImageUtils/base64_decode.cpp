#include "base64_decode.h"

#include "base64_paths.h"
#include "processor_features.h"

#include <initializer_list>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace base64 {

bool isAvailable(eBase64Path path) noexcept
{
    switch (path) {
    case eBase64Path::byteAtATime:
    case eBase64Path::fourAtATime:
        return true;
    case eBase64Path::avx2:
        return processorFeatures().avx2;
    case eBase64Path::avx512: {
        const tProcessorFeatures& cpu = processorFeatures();
        return cpu.avx512f && cpu.avx512bw && cpu.avx512vbmi && cpu.avx512vbmi2;
    }
    }
    return false;
}

eBase64Path selectedPath() noexcept
{
    static const eBase64Path selected = [] {
        for (eBase64Path path : {eBase64Path::avx512, eBase64Path::avx2})
            if (isAvailable(path)) return path;
        return eBase64Path::fourAtATime;
    }();
    return selected;
}

int64_t decodeWith(eBase64Path path, const uint8_t* text, std::size_t length, uint8_t* out,
                   std::size_t capacity, tBase64State& state) noexcept
{
    switch (path) {
    case eBase64Path::byteAtATime:
        return decodeByteAtATime(text, length, out, capacity, state);
    case eBase64Path::fourAtATime:
        return decodeFourAtATime(text, length, out, capacity, state);
    case eBase64Path::avx2:
        return decodeAvx2(text, length, out, capacity, state);
    case eBase64Path::avx512:
        return decodeAvx512(text, length, out, capacity, state);
    }
    return decodeByteAtATime(text, length, out, capacity, state);
}

} // namespace base64

int64_t decodeBase64(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                     tBase64State& state) noexcept
{
    return base64::decodeWith(base64::selectedPath(), text, length, out, capacity, state);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0

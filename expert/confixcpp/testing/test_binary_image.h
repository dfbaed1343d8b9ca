// A host image object as a host makes one, for the tests of what reads firmware packages. It is
// made with one reference for its maker and frees itself, bytes and all, at its last Release: a
// reader that kept no reference of its own would read freed memory, which AddressSanitizer
// reports. Its bytes sit in a buffer of exactly their size, so that a read past their end is
// reported too. What happens to it is watched through an ImageLife that outlives it.
#pragma once

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxhostobjects.h>
#include <qvkylcfe/cxidentifiers.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace imagetest {

// What a test sees of an image: the references it holds now, whether it is gone, and how often
// each of its operations was called.
struct ImageLife {
    std::atomic<ULONG> references{0};
    std::atomic<bool> destroyed{false};
    std::atomic<uint32_t> sizeCalls{0};
    std::atomic<uint32_t> dataCalls{0};
};

class TestBinaryImage final : public IcxSysBinaryImage {
public:
    // A new image holding one reference, the maker's.
    static TestBinaryImage* Make(std::vector<uint8_t> bytes,
                                 std::shared_ptr<ImageLife> life = std::make_shared<ImageLife>())
    {
        return new TestBinaryImage(std::move(bytes), std::move(life));
    }
    static TestBinaryImage* Make(std::string_view bytes)
    {
        return Make(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    // From its calls after the first `after`, the operation answers result (a failure leaves
    // its out value alone).
    void answerSize(HRESULT result, uint32_t after = 0) noexcept
    {
        m_sizeAnswer = result;
        m_sizeAnswerAfter = after;
    }
    void answerData(HRESULT result, uint32_t after = 0) noexcept
    {
        m_dataAnswer = result;
        m_dataAnswerAfter = after;
    }
    // The size the image reports instead of its true one.
    void reportSize(uint64_t size) noexcept { m_reportedSize = size; }
    // The address the image reports instead of its bytes' one.
    void reportData(const uint8_t* data) noexcept
    {
        m_reportedData = data;
        m_dataReported = true;
    }

    // Runs hook inside the GetSize call numbered call (from 0), before it answers, on whichever
    // thread makes that call: a host object that calls back into the expert. Set before the image
    // is handed over.
    void duringSize(uint32_t call, std::function<void()> hook)
    {
        m_sizeHookCall = call;
        m_sizeHook = std::move(hook);
    }

    const std::shared_ptr<ImageLife>& life() const noexcept { return m_life; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IcxSysBinaryImage) return E_NOINTERFACE;
        *out = static_cast<IcxSysBinaryImage*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_life->references; }
    STDMETHODIMP_(ULONG) Release() noexcept override
    {
        const ULONG left = --m_life->references;
        if (left == 0) delete this;
        return left;
    }

    STDMETHODIMP GetSize(uint64_t* size) noexcept override
    {
        if (size == nullptr) return E_POINTER;
        const uint32_t call = m_life->sizeCalls++;
        if (m_sizeHook && call == m_sizeHookCall) m_sizeHook();
        const HRESULT result = call >= m_sizeAnswerAfter ? m_sizeAnswer : S_OK;
        if (SUCCEEDED(result)) *size = m_reportedSize;
        return result;
    }
    STDMETHODIMP GetData(const uint8_t** data) noexcept override
    {
        if (data == nullptr) return E_POINTER;
        const HRESULT result = m_life->dataCalls++ >= m_dataAnswerAfter ? m_dataAnswer : S_OK;
        if (SUCCEEDED(result)) *data = m_dataReported ? m_reportedData : m_bytes.get();
        return result;
    }

private:
    TestBinaryImage(std::vector<uint8_t> bytes, std::shared_ptr<ImageLife> life)
        : m_life(std::move(life)), m_reportedSize(bytes.size())
    {
        // Exactly the bytes' size, never 0, so that even an empty image has an address.
        m_bytes = std::make_unique<uint8_t[]>(bytes.empty() ? 1 : bytes.size());
        std::copy(bytes.begin(), bytes.end(), m_bytes.get());
        m_life->references = 1;
    }
    ~TestBinaryImage() { m_life->destroyed = true; }

    std::shared_ptr<ImageLife> m_life;
    std::unique_ptr<uint8_t[]> m_bytes;
    uint64_t m_reportedSize;
    const uint8_t* m_reportedData = nullptr;
    bool m_dataReported = false;
    HRESULT m_sizeAnswer = S_OK;
    uint32_t m_sizeAnswerAfter = 0;
    HRESULT m_dataAnswer = S_OK;
    uint32_t m_dataAnswerAfter = 0;
    std::function<void()> m_sizeHook;
    uint32_t m_sizeHookCall = 0;
};

// Drops the maker's reference when it goes, unless the test dropped it itself.
struct ImageReleaser {
    void operator()(TestBinaryImage* image) const noexcept { image->Release(); }
};
using ImageReference = std::unique_ptr<TestBinaryImage, ImageReleaser>;

} // namespace imagetest

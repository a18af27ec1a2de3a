// A read-only IStream over a global memory block, as the image decoder reads it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/win32.h"

namespace {

class HGlobalStream final : public IStream {
public:
    HGlobalStream(HGLOBAL block, bool freeOnRelease) : m_block(block), m_freeOnRelease(freeOnRelease) {}

    ULONG AddRef() override { return ++m_refs; }

    ULONG Release() override {
        ULONG refs = --m_refs;
        if (refs == 0) {
            if (m_freeOnRelease) GlobalFree(m_block);
            delete this;
        }
        return refs;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (!pv && cb > 0) return E_POINTER;
        std::uint64_t size = GlobalSize(m_block);
        std::uint64_t remaining = m_position < size ? size - m_position : 0;
        auto count = static_cast<ULONG>(std::min<std::uint64_t>(cb, remaining));
        if (count > 0) std::memcpy(pv, static_cast<const unsigned char*>(m_block) + m_position, count);
        m_position += count;
        if (pcbRead) *pcbRead = count;
        return S_OK;
    }

    // Positions past the end are allowed (reads there give nothing);
    // positions before the start are not.
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
        std::int64_t base;
        switch (dwOrigin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(m_position); break;
        case STREAM_SEEK_END: base = static_cast<std::int64_t>(GlobalSize(m_block)); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        const std::int64_t move = dlibMove.QuadPart;
        if (move < -base || (move > 0 && base > INT64_MAX - move)) return STG_E_INVALIDFUNCTION;
        m_position = static_cast<std::uint64_t>(base + move);
        if (plibNewPosition) plibNewPosition->QuadPart = m_position;
        return S_OK;
    }

private:
    ~HGlobalStream() = default;  // only Release ends a stream

    HGLOBAL m_block;
    bool m_freeOnRelease;
    ULONG m_refs = 1;
    std::uint64_t m_position = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    if (!hGlobal) return E_INVALIDARG;  // a stream that makes its own block is never needed
    auto* stream = new (std::nothrow) HGlobalStream(hGlobal, fDeleteOnRelease != FALSE);
    if (!stream) return E_OUTOFMEMORY;
    *ppstm = stream;
    return S_OK;
}

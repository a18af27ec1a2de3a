// Embedded resources, global memory blocks and streams over them: the path
// by which the program's PNG art reaches the image decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/resources.h"
#include "platform/win32.h"

namespace {

// A second table besides the fixtures, stored in lower case.
const unsigned char extraBytes[] = {1, 2, 3};
// The name and type are given in lower case, while lookups below use upper case.
const platform::EmbeddedResource extraTable[] = {{L"extra.dat", L"data", extraBytes, sizeof extraBytes}};
// A namespace-scope object registers the table before any test runs, so lookups search it along
// with the fixtures.
const platform::ResourceTableRegistration extraRegistration(extraTable, 1);

// fixtures/broken.png holds this text.
const std::string brokenText = "not a PNG: plain text\n";

// Both a null module and the handle of the running module find the same entries.
TEST(Resources, FindsNamesAndTypesWithoutRegardToCase) {
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleW(L"other.so"), nullptr);

    struct Case {
        HMODULE module;
        const wchar_t* name;
        const wchar_t* type;
        std::string bytes;
    };
    const std::string extra(reinterpret_cast<const char*>(extraBytes), sizeof extraBytes);
    for (const Case& c :
         {Case{nullptr, L"BROKEN.PNG", L"PNG", brokenText}, Case{self, L"broken.png", L"png", brokenText},
          Case{self, L"Broken.Png", L"pNg", brokenText}, Case{nullptr, L"EXTRA.DAT", L"DATA", extra}}) {
        SCOPED_TRACE(testing::Message() << c.name << " / " << c.type);
        HRSRC found = FindResourceW(c.module, c.name, c.type);
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(SizeofResource(c.module, found), c.bytes.size());
        HGLOBAL loaded = LoadResource(c.module, found);
        // For a loaded resource, the handle is already the address of its bytes.
        EXPECT_EQ(LockResource(loaded), loaded);
        EXPECT_EQ(std::memcmp(LockResource(loaded), c.bytes.data(), c.bytes.size()), 0);
    }
}

TEST(Resources, AnythingElseFindsNothing) {
    int elsewhere = 0;
    // The address of a local serves as a module handle that is not the running module.
    const HMODULE otherModule = reinterpret_cast<HMODULE>(&elsewhere);
    struct Case {
        HMODULE module;
        const wchar_t* name;
        const wchar_t* type;
    };
    // The failing lookups cover an unknown name, a wrong type, a name one letter short, a name one
    // letter long, an entry under another table's type, and integer IDs for the name or the type.
    for (const Case& c :
         {Case{nullptr, L"MISSING.PNG", L"PNG"}, Case{nullptr, L"BROKEN.PNG", L"GIF"},
          Case{nullptr, L"BROKEN.PN", L"PNG"}, Case{nullptr, L"BROKEN.PNGX", L"PNG"},
          Case{nullptr, L"EXTRA.DAT", L"PNG"}, Case{nullptr, MAKEINTRESOURCEW(1), L"PNG"},
          Case{nullptr, L"BROKEN.PNG", MAKEINTRESOURCEW(1)}, Case{otherModule, L"BROKEN.PNG", L"PNG"}}) {
        EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr)
            << c.module << " " << static_cast<const void*>(c.name);
    }
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    // A handle that is not one of the tables' entries is refused, not read.
    EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(const_cast<unsigned char*>(extraBytes))), 0u);
}

// Each block's handle is its own address, even for size 0, and freeing it returns null.
TEST(GlobalMemory, FixedBlocksAreTheirOwnAddress) {
    for (SIZE_T size : {SIZE_T{0}, SIZE_T{1}, SIZE_T{1000}}) {
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), size);
        EXPECT_EQ(GlobalLock(block), block);
        std::memset(GlobalLock(block), 0xab, size);
        EXPECT_EQ(GlobalUnlock(block), FALSE);
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

TEST(GlobalMemory, OtherFlagsAndNullHandlesFail) {
    // Only GMEM_FIXED is accepted. Any other flag fails without allocating.
    EXPECT_EQ(GlobalAlloc(0x0002 /* moveable */, 16), nullptr);
    EXPECT_EQ(GlobalAlloc(0x0040 /* zero-initialised */, 16), nullptr);
    // The largest possible size fails and returns null.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, ~SIZE_T{0}), nullptr);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalUnlock(nullptr), FALSE);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// A stream over a block holding the bytes 0, 1, ..., 9.
class StreamTest : public testing::Test {
protected:
    void SetUp() override {
        m_block = GlobalAlloc(GMEM_FIXED, 10);
        ASSERT_NE(m_block, nullptr);
        for (int i = 0; i < 10; ++i) static_cast<unsigned char*>(m_block)[i] = static_cast<unsigned char>(i);
        // fDeleteOnRelease is FALSE, so the block stays owned here and TearDown frees it.
        ASSERT_EQ(CreateStreamOnHGlobal(m_block, FALSE, &m_stream), S_OK);
    }
    void TearDown() override {
        // The stream reads from the block, so it is released before the block is freed.
        if (m_stream) m_stream->Release();
        GlobalFree(m_block);
    }

    std::string read(ULONG count) {
        // The 0xff fill and the 12345 count are there to catch a Read that leaves its buffer or
        // count untouched. resize(got) keeps only the bytes reported.
        std::string bytes(count, '\xff');
        ULONG got = 12345;
        EXPECT_EQ(m_stream->Read(bytes.data(), count, &got), S_OK);
        bytes.resize(got);
        return bytes;
    }

    HGLOBAL m_block = nullptr;
    IStream* m_stream = nullptr;
};

TEST_F(StreamTest, ReadsStopAtTheEnd) {
    EXPECT_EQ(read(4), std::string("\0\1\2\3", 4));
    // Only six bytes remain after the first four, so asking for 100 returns six.
    EXPECT_EQ(read(100), std::string("\4\5\6\7\10\11", 6));
    EXPECT_EQ(read(5), "");
    // A read of zero bytes needs no buffer and no count pointer.
    EXPECT_EQ(m_stream->Read(nullptr, 0, nullptr), S_OK);
}

// The block is 10 bytes long. For example, -2 from the end gives 8, and 5 from the end gives 15.
// From 15, -16 from the current position would give -1, so it fails and leaves the position at 15.
// Origin 3 is none of the three origins, so it is refused.
TEST_F(StreamTest, Seeks) {
    struct Case {
        std::int64_t move;
        DWORD origin;
        HRESULT result;
        std::uint64_t position;  // after the call
    };
    // Each case starts where the one before left the stream.
    const Case cases[] = {
        {3, STREAM_SEEK_SET, S_OK, 3},
        {2, STREAM_SEEK_CUR, S_OK, 5},
        {-1, STREAM_SEEK_CUR, S_OK, 4},
        {-2, STREAM_SEEK_END, S_OK, 8},
        {5, STREAM_SEEK_END, S_OK, 15},  // past the end: allowed, reads give nothing
        {-1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 15},
        {-16, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 15},
        {-11, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 15},
        {0, 3, STG_E_INVALIDFUNCTION, 15},
        {0, STREAM_SEEK_CUR, S_OK, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move << " from " << c.origin);
        ULARGE_INTEGER position{12345};
        // The 12345 preset shows whether Seek wrote the new position.
        EXPECT_EQ(m_stream->Seek(LARGE_INTEGER{c.move}, c.origin, &position), c.result);
        ULARGE_INTEGER now{};
        // The position is read back separately, so failed seeks are checked to have left it
        // unmoved.
        m_stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &now);
        EXPECT_EQ(now.QuadPart, c.position);
        // On failure the output value is not checked.
        if (c.result == S_OK) {
            EXPECT_EQ(position.QuadPart, c.position);
        }
    }
    EXPECT_EQ(read(1), "");
    // -1 from the end gives position 9, so the read returns only the last byte.
    m_stream->Seek(LARGE_INTEGER{-1}, STREAM_SEEK_END, nullptr);
    EXPECT_EQ(read(3), "\11");
}

TEST_F(StreamTest, CountsReferencesAndLeavesTheBlockWhenAskedTo) {
    // A new stream starts with one reference.
    EXPECT_EQ(m_stream->AddRef(), 2u);
    EXPECT_EQ(m_stream->Release(), 1u);
    EXPECT_EQ(m_stream->Release(), 0u);
    // The stream is already freed, so the pointer is cleared to keep TearDown from releasing it
    // again.
    m_stream = nullptr;
    // Created with fDeleteOnRelease FALSE: the block is still ours (TearDown frees it).
    EXPECT_EQ(GlobalSize(m_block), 10u);
    EXPECT_EQ(static_cast<unsigned char*>(m_block)[9], 9);
}

TEST(Stream, RefusesMissingArguments) {
    // The non-null preset shows that a refused call clears the output.
    IStream* stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 1);
    // A refused call creates no stream, so the block still needs an owner. The next line hands it
    // over.
    EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, nullptr), E_INVALIDARG);
    // With fDeleteOnRelease the last Release frees the block (the sanitizer build sees a leak otherwise).
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    EXPECT_EQ(stream->Release(), 0u);
}

}  // namespace

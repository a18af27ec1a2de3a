#pragma once
// The imaging library: start-up and shut-down, PNG images decoded from a
// stream, ARGB bitmaps, drawing scaled images onto a device context or a
// bitmap, and world transforms. Drawing is done with Cairo underneath; this
// header keeps that out of sight.
//
// Every object keeps the status of its last failed call. Between
// GdiplusShutdown and the next GdiplusStartup every call fails with
// GdiplusNotInitialized and draws nothing.
#include <cstddef>

#include "platform/win32.h"

namespace Gdiplus {

typedef float REAL;
typedef int INT;
typedef unsigned int UINT;
typedef std::uint32_t UINT32;
typedef INT PixelFormat;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    UnknownImageFormat = 13,
    GdiplusNotInitialized = 18,
};

enum MatrixOrder {
    MatrixOrderPrepend = 0,
    MatrixOrderAppend = 1,
};

enum DebugEventLevel {
    DebugEventLevelFatal,
    DebugEventLevelWarning,
};
typedef void (*DebugEventProc)(DebugEventLevel level, char* message);

struct GdiplusStartupInput {
    UINT32 GdiplusVersion;
    DebugEventProc DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;

    GdiplusStartupInput(DebugEventProc debugEventCallback = nullptr, BOOL suppressBackgroundThread = FALSE,
                        BOOL suppressExternalCodecs = FALSE)
        : GdiplusVersion(1),
          DebugEventCallback(debugEventCallback),
          SuppressBackgroundThread(suppressBackgroundThread),
          SuppressExternalCodecs(suppressExternalCodecs) {}
};

struct GdiplusStartupOutput {
    void* NotificationHook;
    void* NotificationUnhook;
};

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

void* GdipAlloc(std::size_t size);
void GdipFree(void* ptr);

// Objects of the library live in its own heap. A failed allocation makes
// the new-expression yield null instead of throwing.
class GdiplusBase {
public:
    static void* operator new(std::size_t size) noexcept { return GdipAlloc(size); }
    static void operator delete(void* ptr) noexcept { GdipFree(ptr); }
};

// Every object keeps the status of its last failed call.
class LastStatus {
public:
    // The status of the last failed call, which this call resets to Ok.
    Status GetLastStatus() const;

protected:
    // Remembers a failure and passes the status on.
    Status SetStatus(Status status) const;

private:
    mutable Status m_lastResult = Ok;
};

struct ImagePixels;  // the decoded picture, private to the library
class Graphics;

class Image : public GdiplusBase, public LastStatus {
public:
    // Decodes a PNG from the stream and keeps a reference to the stream for
    // as long as the image lives. Bytes that do not decode give an image of
    // 0 x 0 whose last status is an error.
    explicit Image(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    virtual ~Image();

    UINT GetWidth();
    UINT GetHeight();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

protected:
    Image() = default;

    ImagePixels* m_pixels = nullptr;  // null: no picture
    IStream* m_stream = nullptr;

    friend class Graphics;
};

#define PixelFormat32bppARGB 0x0026200A

class Bitmap : public Image {
public:
    // A fully transparent bitmap. A size of 0 gives an object without a picture.
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
};

// A 3 x 2 affine matrix acting on row vectors: (x, y, 1) * M.
class Matrix : public GdiplusBase, public LastStatus {
public:
    Matrix();  // the identity
    ~Matrix();
    Status Translate(REAL offsetX, REAL offsetY, MatrixOrder order = MatrixOrderPrepend);
    // Turns by angle degrees, clockwise on screen (y points down).
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    // m11, m12, m21, m22, dx, dy.
    Status GetElements(REAL* m) const;

private:
    Status Multiply(const REAL* other, MatrixOrder order);

    REAL m_elements[6] = {1, 0, 0, 1, 0, 0};
};

class Graphics : public GdiplusBase, public LastStatus {
public:
    // Draws onto the bitmap selected into a memory device context.
    explicit Graphics(HDC hdc);
    // Draws onto a bitmap.
    explicit Graphics(Image* image);
    ~Graphics();

    // The whole image scaled into the rectangle and blended over what is
    // there. A null or empty image draws nothing.
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status SetTransform(const Matrix* matrix);

    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

private:
    struct Target;  // the surface drawn on, private to the library
    Target* m_target = nullptr;
};

}  // namespace Gdiplus

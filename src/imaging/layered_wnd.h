#pragma once
// The base of both windows. It owns the window's image records and is the one
// way either window shows anything: UpdateLayered composes the whole surface
// afresh through the window's Draw and hands it to the system with per-pixel
// alpha. The windows never answer paint messages.
#include "imaging/animation_image.h"
#include "platform/gdiplus.h"
#include "platform/mfc.h"

class CLayeredWnd : public CWnd {
    DECLARE_DYNAMIC(CLayeredWnd)
public:
    CLayeredWnd();
    ~CLayeredWnd() override;

    // Fills pRecord from the embedded PNG resource lpszName (any case). The
    // record is cleared first; FALSE leaves it in the zero state.
    static BOOL LoadImageResource(tagAnimationImage* pRecord, LPCWSTR lpszName);
    // Deletes every record of the image list (not their images) and empties it.
    void ClearImages();
    // Redraws the whole window; only once the window exists.
    void UpdateLayered();

    DECLARE_MESSAGE_MAP()

protected:
    // Paints everything the window shows onto a fully transparent surface of
    // m_nWidth x m_nHeight. The base shows nothing.
    virtual void Draw(Gdiplus::Graphics& graphics);

    int m_nWidth;
    int m_nHeight;
    CArray<tagAnimationImage*, tagAnimationImage*> m_arrImages;  // owned records
    int m_nImageCount;                                           // m_arrImages' size as last stored
};

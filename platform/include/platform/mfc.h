#pragma once
// The application framework: the application object and its message loop,
// window objects with message maps, run-time class information, the growable
// array and the tooltip control. One UI thread; nothing here is thread-safe.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32.h"

#define afx_msg

class CObject;
class CCmdTarget;
class CWnd;

// ---- Run-time class information -----------------------------------------

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)               \
public:                                           \
    static const CRuntimeClass class##class_name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                     \
    const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), 0xFFFF, nullptr, \
                                                         RUNTIME_CLASS(base_class_name)};                  \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
public:
    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

protected:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// ---- Exceptions ---------------------------------------------------------
// The framework throws exceptions as pointers to heap objects.

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    void Delete() { delete this; }
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
};

[[noreturn]] void AfxThrowInvalidArgException();

// ---- Message maps -------------------------------------------------------
// Each entry carries a small function that unpacks wParam/lParam and calls
// the handler on the object; maps chain to their base class's map.

typedef LRESULT (*AFX_MSG_CALL)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nID;  // command identifier for WM_COMMAND entries, else 0
    AFX_MSG_CALL pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        typedef baseClass TheBaseClass;                                               \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                     \
    { 0, 0, nullptr }                                                                         \
    }                                                                                         \
    ;                                                                                         \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
    return &messageMap;                                                                       \
    }

#define TIVOREL_MOUSE_ENTRY(msg, handler)                                      \
    {msg, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                \
         static_cast<ThisClass*>(t)->handler(static_cast<UINT>(w), CPoint(l)); \
         return 0;                                                             \
     }},

#define ON_WM_TIMER()                                                   \
    {WM_TIMER, 0, [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT {      \
         static_cast<ThisClass*>(t)->OnTimer(static_cast<UINT_PTR>(w)); \
         return 0;                                                      \
     }},
#define ON_WM_MOUSEMOVE() TIVOREL_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() TIVOREL_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() TIVOREL_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_NCDESTROY()                                            \
    {WM_NCDESTROY, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(t)->OnNcDestroy();                  \
         return 0;                                                   \
     }},
// memberFxn: &Class::Handler, LRESULT Handler(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
    {message, 0,                       \
     [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT { return (static_cast<ThisClass*>(t)->*(memberFxn))(w, l); }},
// memberFxn: &Class::Handler, void Handler()
#define ON_COMMAND(id, memberFxn)                                                      \
    {WM_COMMAND, static_cast<UINT>(id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
         (static_cast<ThisClass*>(t)->*(memberFxn))();                                 \
         return 0;                                                                     \
     }},

#define ID_HELP 0xE146

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Runs the handler of a WM_COMMAND for nID; FALSE when the map has none.
    virtual BOOL OnCmdMsg(UINT nID);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry for the message (and, for WM_COMMAND, the identifier)
    // along the chain of maps, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nID) const;
};

// ---- Points -------------------------------------------------------------

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int initX, int initY) : POINT{initX, initY} {}
    // The packed client coordinates of a mouse message.
    explicit CPoint(LPARAM dwPoint) : POINT{GET_X_LPARAM(dwPoint), GET_Y_LPARAM(dwPoint)} {}
};

// ---- Windows ------------------------------------------------------------

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    // Destroys the window if it still exists.
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object attached to a window made through CreateEx, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                          int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    BOOL EnableToolTips(BOOL bEnable = TRUE);

    // Message routing: the message map first, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Default handling of the message now being handled.
    LRESULT Default();
    virtual void PostNcDestroy() {}

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    // The window is gone: detach, and end the program if it was the main window.
    afx_msg void OnNcDestroy();

    BOOL m_bToolTipsEnabled = FALSE;

    DECLARE_MESSAGE_MAP()
};

// ---- The tooltip control ------------------------------------------------
// A tool is a rectangle of a window's client area with an id and a text.
// The control learns of the pointer only from the mouse messages relayed to
// it with TTM_RELAYEVENT.

class CToolTipCtrl : public CWnd {
public:
    static constexpr UINT kInitialDelay = 500;   // ms of rest before a tip shows
    static constexpr UINT kAutoPopDelay = 5000;  // ms a tip stays up

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool);
    int GetToolCount() const;
    // The text of the tool with this window and id; FALSE when there is none.
    BOOL GetText(std::wstring& text, CWnd* pWnd, UINT_PTR nIDTool) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Tool {
        HWND hwnd;
        std::wstring text;
        RECT rect;
        UINT_PTR id;
    };
    void Relay(const MSG& msg);
    int ToolAt(HWND hwnd, POINT pt) const;  // index into m_tools, or -1
    void Show();
    void Hide();

    std::vector<Tool> m_tools;
    int m_nPending = -1;    // the tool under the pointer, waiting out the initial delay
    int m_nShown = -1;      // the tool whose tip is up
    int m_nDismissed = -1;  // hidden by a press: stays hidden until the pointer leaves it
    POINT m_ptScreen{};     // where the pointer was last seen, in screen pixels
};

// ---- The growable array -------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    // The storage, or null when the array holds none.
    const TYPE* GetData() const { return m_data.capacity() == 0 ? nullptr : m_data.data(); }

    const TYPE& GetAt(INT_PTR nIndex) const {
        CheckIndex(nIndex);
        return m_data[static_cast<std::size_t>(nIndex)];
    }
    TYPE& ElementAt(INT_PTR nIndex) {
        CheckIndex(nIndex);
        return m_data[static_cast<std::size_t>(nIndex)];
    }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    // Appends and returns the new element's index. The storage grows by an
    // eighth of the size, at least 4 and at most 1024 elements at a time.
    INT_PTR Add(ARG_TYPE newElement) {
        if (m_data.size() == m_data.capacity()) {
            std::size_t grow = m_data.size() / 8;
            grow = grow < 4 ? 4 : (grow > 1024 ? 1024 : grow);
            m_data.reserve(m_data.size() + grow);
        }
        m_data.push_back(newElement);
        return GetSize() - 1;
    }

    // Removes nCount elements from nIndex on; later elements move down.
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize()) AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

    // Empties the array and releases its storage.
    void RemoveAll() { std::vector<TYPE>().swap(m_data); }

private:
    void CheckIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException();
    }

    std::vector<TYPE> m_data;
};

// ---- The application ----------------------------------------------------

class CWinApp : public CCmdTarget {
public:
    // The one application object; lpszAppName null takes the program's file name.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName = nullptr;
    MSG m_msgCur{};  // the message the loop took last

    virtual BOOL InitInstance();
    // Pumps messages until the quit message, then returns ExitInstance().
    virtual int Run();
    // Returns the exit code: the wParam of the last message taken.
    virtual int ExitInstance();
    // Gives the target window and its owners up to the main window a look
    // at the message before it is dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    afx_msg void OnHelp();

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// TRUE when the class is registered now or was already registered.
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);
void AfxEnableControlContainer(void* pOccManager = nullptr);

// The framework's entry: opens the desktop, runs the application object's
// InitInstance, then Run or (when InitInstance fails) ExitInstance, and
// returns the exit code. Says on stderr and returns 1 when there is no desktop.
int AfxWinMain();

// Run-time class information and the framework's exceptions.
#include "platform/mfc.h"

// The base-class pointer is null, which is where IsDerivedFrom's walk up the chain ends.
const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    // This walks from this class up through each m_pBaseClass link, so a class counts as derived
    // from itself, and a null pBaseClass never matches.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == pBaseClass) return TRUE;
    return FALSE;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)

void AfxThrowInvalidArgException() { throw new CInvalidArgException; }

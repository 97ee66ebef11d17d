#include "ui/visual_manager.h"

#include <memory>

namespace {

std::unique_ptr<CMFCVisualManager>& DefaultManager() {
    static std::unique_ptr<CMFCVisualManager> manager;
    return manager;
}

} // namespace

void CMFCVisualManager::SetDefaultManager(const CRuntimeClass* pRTI) {
    if (pRTI == nullptr || pRTI->m_pfnCreateObject == nullptr)
        return;
    DefaultManager().reset(pRTI->m_pfnCreateObject());
    DefaultManager()->Apply();
}

const CRuntimeClass CMFCVisualManagerWindows::runtimeClass = {
    "CMFCVisualManagerWindows",
    [] { return static_cast<CMFCVisualManager*>(new CMFCVisualManagerWindows); }};

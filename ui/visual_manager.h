// The look of the windows. Qt draws every widget in the style of a desktop; the visual
// manager is the choice of which.
#pragma once

class CMFCVisualManager;

struct CRuntimeClass {
    const char* m_lpszClassName;
    CMFCVisualManager* (*m_pfnCreateObject)();
};

#define RUNTIME_CLASS(class_name) (&class_name::runtimeClass)

class CMFCVisualManager {
public:
    virtual ~CMFCVisualManager() = default;
    // Makes an object of the class the look of every window created from now on.
    static void SetDefaultManager(const CRuntimeClass* pRTI);

protected:
    virtual void Apply() = 0;
};

// The native look: the style and colours the desktop gives Qt programs.
class CMFCVisualManagerWindows : public CMFCVisualManager {
public:
    static const CRuntimeClass runtimeClass;

protected:
    void Apply() override;
};

// A dialog built from a template, with data exchange between its controls and the members of
// the class derived from it, its system menu, icons and timers. Everything but
// CallOnDialogThread belongs to the dialog's thread. What it keeps of its window differs with
// the window system: the backend's DialogState.
#pragma once

#include "dialog_state.h"
#include "menu.h"
#include "ui/dialog_thread_calls.h"
#include "window_types.h"

#include <functional>
#include <memory>
#include <string>

class CDataExchange;
class DialogWorkers;
struct DialogTemplate;

class CDialogEx {
public:
    explicit CDialogEx(UINT templateId, CDialogEx* parent = nullptr);
    virtual ~CDialogEx();
    CDialogEx(const CDialogEx&) = delete;
    CDialogEx& operator=(const CDialogEx&) = delete;

    // Creates the window, initialises it and runs it until EndDialog; returns EndDialog's
    // result, or -1 when there is no such template or no window.
    virtual INT_PTR DoModal();
    // Creates, initialises and shows the window without waiting for it to end; the caller's
    // message loop runs it.
    BOOL Create();
    void EndDialog(int result);
    // Closes the window for good: later work from workers is refused.
    void DestroyWindow();

    // TRUE: controls to members, validating; FALSE: members to controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    CMenu* GetSystemMenu(BOOL revert);
    void SetIcon(HICON icon, BOOL bigIcon);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc);
    BOOL KillTimer(UINT_PTR id);

    HWND GetDlgItem(int id) const;
    void SetDlgItemText(int id, const std::wstring& text);
    // The dialog's window; nullptr while there is none.
    HWND Window() const;

    // Runs work on the dialog's thread while the calling thread waits; FALSE once the dialog
    // has closed, and the work is then not run. From a worker thread (AfxBeginThread), the busy
    // pointer shows over the dialog from its first call until the thread ends.
    BOOL CallOnDialogThread(const std::function<void()>& work);

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    // A click on a button or check box; the default ends the dialog for IDOK and IDCANCEL.
    virtual BOOL OnCommand(UINT id);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnTimer(UINT_PTR id);
    // Painting the window; the default paints the dialog as usual.
    virtual void OnPaint();
    // The image dragged with the minimised window; the default, nullptr, is the system's own.
    virtual HCURSOR OnQueryDragIcon();

    BOOL IsIconic() const;
    // OnPaint's: paints icon at the system's icon size, centred in the minimised window.
    void PaintIcon(HICON icon);

private:
    // The window system's side: it creates the window and passes its events to the handlers.
    friend class DialogState;

    const DialogTemplate* m_template;
    CDialogEx* m_parent;
    DialogState m_state; // goes after m_calls
    std::unique_ptr<DialogThreadCalls> m_calls;
    std::unique_ptr<DialogWorkers> m_workers; // goes before m_calls
};

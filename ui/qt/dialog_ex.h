// A dialog built from a template, with data exchange between its controls and the members of
// the class derived from it, its system menu, icons and timers. Everything but
// CallOnDialogThread belongs to the dialog's thread.
#pragma once

#include "menu.h"
#include "thread_wakeup.h"
#include "ui/dialog_thread_calls.h"
#include "window_types.h"

#include <map>
#include <memory>
#include <string>

class CDataExchange;
class DialogWindow;
class DialogWorkers;
class QPoint;
class QTimer;
class QWidget;
struct DialogTemplate;

class CDialogEx {
public:
    explicit CDialogEx(UINT templateId, CDialogEx* parent = nullptr);
    virtual ~CDialogEx();
    CDialogEx(const CDialogEx&) = delete;
    CDialogEx& operator=(const CDialogEx&) = delete;

    // Creates the window, initialises it and runs it until EndDialog; returns EndDialog's
    // result, or -1 when there is no such template.
    virtual INT_PTR DoModal();
    // Creates, initialises and shows the window without waiting for it to end.
    BOOL Create();
    void EndDialog(int result);
    // Closes the window for good: later work from workers is refused.
    void DestroyWindow();

    // TRUE: controls to members, validating; FALSE: members to controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    CMenu* GetSystemMenu(BOOL revert);
    void SetIcon(HICON icon, BOOL bigIcon);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* timerProc);
    BOOL KillTimer(UINT_PTR id);

    QWidget* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const std::wstring& text);
    // The dialog's top-level widget; nullptr while it has no window.
    QWidget* Window() const;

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
    // OnPaint's: paints icon at the system's icon size, centred in the window.
    void PaintIcon(HICON icon);

private:
    friend class DialogWindow;
    BOOL CreateWindow();
    void ShowSystemMenu(const QPoint& position);

    const DialogTemplate* m_template;
    CDialogEx* m_parent;
    DialogWindow* m_window = nullptr;
    std::map<int, QWidget*> m_controls;
    std::unique_ptr<CMenu> m_systemMenu;
    std::map<UINT_PTR, QTimer*> m_timers;
    std::unique_ptr<ThreadWakeup> m_wakeup; // goes after m_calls
    std::unique_ptr<DialogThreadCalls> m_calls;
    std::unique_ptr<DialogWorkers> m_workers; // goes before m_calls
};

#include "ui/data_exchange.h"

#include "ui/dialog_ex.h"
#include "ui/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

const std::wstring maxCharsPrompt = L"Enter no more than %1 characters.";

QLineEdit* EditFieldOf(QWidget* control) {
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

} // namespace

void CDataExchange::Fail() {
    m_bFailed = TRUE;
    if (m_lastControl == nullptr)
        return;
    m_lastControl->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* edit = EditFieldOf(m_lastControl))
        edit->selectAll();
}

void DDX_Text(CDataExchange* pDX, int id, std::wstring& value) {
    QWidget* control = pDX->PrepareCtrl(id);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = label->text().toStdWString();
        else
            label->setText(QString::fromStdWString(value));
    } else if (QLineEdit* edit = EditFieldOf(control)) {
        if (pDX->m_bSaveAndValidate)
            value = edit->text().toStdWString();
        else
            edit->setText(QString::fromStdWString(value));
    }
}

namespace {

int FindPrefix(const QComboBox* box, const QString& prefix) {
    if (prefix.isEmpty())
        return -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    return -1;
}

} // namespace

void DDX_CBString(CDataExchange* pDX, int id, std::wstring& value) {
    auto* box = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (box == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = box->currentText().toStdWString();
        return;
    }
    const QString text = QString::fromStdWString(value);
    const int found = FindPrefix(box, text);
    box->setCurrentIndex(found);
    if (found < 0)
        box->setEditText(text);
}

void DDV_MaxChars(CDataExchange* pDX, const std::wstring& value, int maxChars) {
    if (pDX->Failed())
        return;
    if (!pDX->m_bSaveAndValidate) {
        if (QLineEdit* edit = EditFieldOf(pDX->LastControl()))
            edit->setMaxLength(maxChars);
        return;
    }
    if (value.size() <= std::size_t(maxChars))
        return;
    std::wstring prompt = maxCharsPrompt;
    prompt.replace(prompt.find(L"%1"), 2, std::to_wstring(maxChars));
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

void DDX_Check(CDataExchange* pDX, int id, BOOL& value) {
    auto* box = qobject_cast<QCheckBox*>(pDX->PrepareCtrl(id));
    if (box == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? TRUE : FALSE;
    else
        box->setChecked(value != FALSE);
}

// The server field: what it takes from typing, and the exchange with the server member.
#include "dialog_fixture.h"
#include "res/messages.h"

namespace {

// Types text into the emptied edit field, one character message at a time as the keyboard
// sends them.
void TypeInto(HWND edit, const std::wstring& text) {
    SetWindowTextW(edit, L"");
    for (const wchar_t c : text)
        SendMessageW(edit, WM_CHAR, WPARAM(c), 1);
}

// Whether text, in the edit field's font, fits in the width it shows text in.
bool Fits(HWND edit, const std::wstring& text) {
    RECT shown{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
    const HDC dc = GetDC(edit);
    const HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(edit, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    return size.cx <= shown.right - shown.left;
}

TEST_F(DialogTest, TypingStopsAtTheVisibleWidth) {
    const HWND edit = dlg.ServerEdit();
    TypeInto(edit, std::wstring(150, L'w'));
    const std::wstring kept = TextOf(edit);
    EXPECT_GT(kept.size(), 10u);
    EXPECT_LT(kept.size(), 100u);
    EXPECT_TRUE(Fits(edit, kept));
    EXPECT_FALSE(Fits(edit, kept + L'w'));
}

TEST_F(DialogTest, TypingStopsAt100CharactersWhereMoreWouldFit) {
    RECT box{};
    GetWindowRect(dlg.Server(), &box);
    SetWindowPos(dlg.Server(), nullptr, 0, 0, 4000, box.bottom - box.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const HWND edit = dlg.ServerEdit();
    ASSERT_TRUE(Fits(edit, std::wstring(150, L'i')));
    TypeInto(edit, std::wstring(150, L'i'));
    EXPECT_EQ(std::wstring(100, L'i'), TextOf(edit));
}

TEST_F(DialogTest, ATextOver100CharactersIsRefusedWithTheFocusBackOnIt) {
    const std::wstring longName(101, L'a');
    SendMessageW(dlg.Server(), CB_LIMITTEXT, 1000, 0);
    TypeServer(longName);
    SendMessageW(dlg.Hourly(), BM_SETCHECK, BST_CHECKED, 0);
    SetFocus(dlg.GetDlgItem(IDOK));

    MessageBoxSeen seen;
    AnswerNextMessageBox(seen);
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(serverTooLongMessage, seen.text);
    EXPECT_EQ(dlg.Window(), seen.owner);
    EXPECT_EQ(longName, dlg.m_strServer);
    EXPECT_FALSE(dlg.m_bHourly) << "the exchange goes no further";
    EXPECT_EQ(dlg.ServerEdit(), GetFocus());
    const LRESULT selection = SendMessageW(dlg.Server(), CB_GETEDITSEL, 0, 0);
    EXPECT_EQ(0, LOWORD(selection));
    EXPECT_EQ(101, HIWORD(selection)) << "the whole text is selected";
}

TEST_F(DialogTest, AListEntryBeginningWithTheTextIsSelectedIgnoringCase) {
    const struct {
        std::wstring typed;
        std::wstring shown;
        bool listed;
    } cases[] = {
        {L"TIME-B", L"time-b-g.nist.gov", true},
        {L"time.", L"time.cloudflare.com", true},
        {L"Utc", L"utcnist.colorado.edu", true},
        {L"127.0.0.1", L"127.0.0.1", false},
        {L"nist", L"nist", false},
        {L"", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeServer(c.typed);
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(c.typed, dlg.m_strServer);
        dlg.UpdateData(FALSE);
        EXPECT_EQ(c.shown, TextOf(dlg.Server()));
        EXPECT_EQ(c.listed, SendMessageW(dlg.Server(), CB_GETCURSEL, 0, 0) != CB_ERR);
        // The next run takes what is shown.
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(c.shown, dlg.m_strServer);
    }
}

} // namespace

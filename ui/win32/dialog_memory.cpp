#include "dialog_memory.h"

#include <cwchar>

namespace {

// The predefined window classes, by their ordinals.
WORD ClassOrdinal(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox: return 0x0080;
    case ControlKind::ComboBox: return 0x0085;
    case ControlKind::Static:
    case ControlKind::Icon: break;
    }
    return 0x0082;
}

class TemplateWriter {
public:
    void Word(WORD value) { m_words.push_back(value); }
    void Dword(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Text(const wchar_t* text) {
        for (const wchar_t* c = text; *c != L'\0'; ++c)
            Word(WORD(*c));
        Word(0);
    }
    void Ordinal(WORD value) {
        Word(0xFFFF);
        Word(value);
    }
    // Each item begins on a DWORD boundary.
    void AlignDword() {
        if (m_words.size() % 2 != 0)
            Word(0);
    }
    void Dimensions(int x, int y, int width, int height) {
        for (const int value : {x, y, width, height})
            Word(WORD(short(value)));
    }
    std::vector<WORD> Take() { return std::move(m_words); }

private:
    std::vector<WORD> m_words;
};

void WriteControl(TemplateWriter& out, const ControlTemplate& control) {
    out.AlignDword();
    out.Dword(0); // help id
    out.Dword(0); // extended style
    out.Dword(control.style | WS_CHILD | WS_VISIBLE);
    out.Dimensions(control.x, control.y, control.width, control.height);
    out.Dword(DWORD(control.id));
    out.Ordinal(ClassOrdinal(control.kind));
    if (control.kind == ControlKind::Icon)
        out.Ordinal(WORD(control.image));
    else
        out.Text(control.text);
    out.Word(0); // no creation data
}

} // namespace

std::vector<WORD> DialogMemory(const DialogTemplate& dialog) {
    TemplateWriter out;
    out.Word(1);      // version
    out.Word(0xFFFF); // the extended form
    out.Dword(0);     // help id
    out.Dword(dialog.exStyle);
    // Centred on the screen, with the template's font.
    out.Dword(dialog.style | DS_SETFONT | DS_CENTER);
    out.Word(WORD(dialog.controls.size()));
    out.Dimensions(0, 0, dialog.width, dialog.height);
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.Text(dialog.caption);
    out.Word(WORD(dialog.pointSize));
    out.Word(WORD(dialog.weight));
    out.Word(WORD(dialog.charSet << 8)); // not italic; the character set
    out.Text(dialog.fontName);
    for (const ControlTemplate& control : dialog.controls)
        WriteControl(out, control);
    return out.Take();
}

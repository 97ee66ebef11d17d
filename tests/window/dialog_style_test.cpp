// The dialog under each style a Linux desktop offers it, laid out by laid_out_dialog in a process
// of its own (a platform theme is chosen once, as a process starts) on a private X server:
// every control inside the window and clear of the others, every text within its control.
#include "child_process.h"
#include "program_fixture.h"
#include "x_display.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct StyleCase {
    const char* name;
    const char* style; // QT_STYLE_OVERRIDE, empty for the theme's own
    const char* theme; // QT_QPA_PLATFORMTHEME, empty for Qt's choice
    const char* package;
};

void PrintTo(const StyleCase& c, std::ostream* out) {
    *out << c.name;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive, as QRect's
    bool Overlaps(const Box& other) const {
        return left <= other.right && other.left <= right && top <= other.bottom &&
               other.top <= bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.left << "," << b.top << " " << b.right - b.left + 1 << "x"
               << b.bottom - b.top + 1;
}

struct Control {
    std::string kind; // its class
    Box place;
    int hintWidth = 0;
    int hintHeight = 0;
    Box textArea; // within the control; left -1 without a text
    int lineHeight = 0;
    int keyRight = -1;
    std::string text;
};

struct Layout {
    std::vector<std::string> styles;
    std::string style;
    std::string themePresence; // "present" or "absent"; empty where none was asked for
    bool themeLoaded = false;
    int width = 0;
    int height = 0;
    std::vector<Control> controls;
};

Box FromSize(int x, int y, int width, int height) {
    return {x, y, x + width - 1, y + height - 1};
}

Layout Parse(const std::string& out) {
    Layout layout;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "styles") {
            for (std::string key; words >> key;)
                layout.styles.push_back(key);
        } else if (kind == "style") {
            words >> layout.style;
        } else if (kind == "theme") {
            std::string plugin, loaded;
            words >> plugin >> layout.themePresence >> loaded;
            layout.themeLoaded = loaded == "loaded";
        } else if (kind == "window") {
            words >> layout.width >> layout.height;
        } else if (kind == "control") {
            Control c;
            int x, y, w, h;
            words >> c.kind >> x >> y >> w >> h >> c.hintWidth >> c.hintHeight >> c.textArea.left >>
                c.textArea.top >> c.textArea.right >> c.textArea.bottom >> c.lineHeight >>
                c.keyRight;
            c.place = FromSize(x, y, w, h);
            std::getline(words >> std::ws, c.text);
            layout.controls.push_back(c);
        }
    }
    return layout;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool Offers(const Layout& layout, const std::string& style) {
    return std::any_of(layout.styles.begin(), layout.styles.end(),
                       [&](const std::string& key) { return Lower(key) == Lower(style); });
}

std::string NameOf(const Control& c) {
    return c.text.empty() ? "the " + c.kind + " without a text" : "\"" + c.text + "\"";
}

// Inside the window, and clear of every control after it.
void ExpectClear(const Layout& layout) {
    const Box window = FromSize(0, 0, layout.width, layout.height);
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const Control& c = layout.controls[i];
        EXPECT_TRUE(c.place.left >= 0 && c.place.top >= 0 && c.place.right <= window.right &&
                    c.place.bottom <= window.bottom)
            << NameOf(c) << " at " << c.place << " is not inside the window " << window;
        for (std::size_t j = i + 1; j < layout.controls.size(); ++j) {
            const Control& other = layout.controls[j];
            EXPECT_FALSE(c.place.Overlaps(other.place))
                << NameOf(c) << " at " << c.place << " overlaps " << NameOf(other) << " at "
                << other.place;
        }
    }
}

// As wide as the style wants it for its text, the text's line within the control's height,
// and its access key's letter inside the control.
void ExpectTextFits(const Control& c) {
    const int width = c.place.right - c.place.left + 1;
    const int height = c.place.bottom - c.place.top + 1;
    EXPECT_LE(c.hintWidth, width) << NameOf(c) << " at " << c.place << " wants " << c.hintWidth
                                  << " pixels' width";
    const Box& text = c.textArea;
    EXPECT_TRUE(text.left >= 0 && text.top >= 0 && text.right < width && text.bottom < height)
        << NameOf(c) << "'s text at " << text << " leaves the control, " << width << "x" << height;
    EXPECT_GE(text.bottom - text.top + 1, c.lineHeight)
        << NameOf(c) << "'s text at " << text << " is lower than its line, " << c.lineHeight;
    if (c.keyRight >= 0) {
        EXPECT_LE(c.keyRight, std::min(text.right + 1, width))
            << NameOf(c) << "'s access key ends at " << c.keyRight << ", past its text area "
            << text;
    }
}

class DialogStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(DialogStyleTest, EachControlKeepsClearOfTheOthersAndItsTextFits) {
    const StyleCase& c = GetParam();
    XvfbServer x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TemporaryDirectory dir;
    ASSERT_FALSE(dir.path.empty());
    const fs::path shot = dir.path / "dialog.png";
    const ProcessResult laid =
        RunProgram({"/usr/bin/env", "DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb",
                    std::string("QT_STYLE_OVERRIDE=") + c.style,
                    std::string("QT_QPA_PLATFORMTHEME=") + c.theme, "/usr/bin/timeout", "300",
                    LAID_OUT_DIALOG, shot.string()});
    ASSERT_EQ(0, laid.exitStatus) << laid.err;
    const Layout layout = Parse(laid.out);

    if (*c.style != '\0') {
        if (!Offers(layout, c.style))
            GTEST_SKIP() << "the " << c.style << " style is not installed (Debian's " << c.package
                         << ")";
        ASSERT_EQ(Lower(c.style), Lower(layout.style)) << "the style asked for was not used";
    }
    if (*c.theme != '\0') {
        if (layout.themePresence != "present")
            GTEST_SKIP() << "the " << c.theme << " platform theme is not installed (Debian's "
                         << c.package << ")";
        ASSERT_TRUE(layout.themeLoaded) << "the " << c.theme << " platform theme did not load";
    }
    ASSERT_EQ(7u, layout.controls.size()) << laid.out;

    ExpectClear(layout);
    for (const Control& control : layout.controls)
        if (!control.text.empty())
            ExpectTextFits(control);

    if (HasFailure()) {
        const fs::path kept =
            fs::path(CHRONEX_TEST_DIR) / ("dialog-" + std::string(c.name) + ".png");
        std::error_code error;
        fs::copy_file(shot, kept, fs::copy_options::overwrite_existing, error);
        ADD_FAILURE() << (error ? "no screenshot: " + error.message()
                                : "the dialog as laid out: " + kept.string());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, DialogStyleTest,
    ::testing::Values(StyleCase{"Fusion", "Fusion", "", "libqt6widgets6"},
                      StyleCase{"Windows", "Windows", "", "libqt6widgets6"},
                      StyleCase{"Adwaita", "Adwaita", "", "adwaita-qt6"},
                      StyleCase{"AdwaitaDark", "Adwaita-Dark", "", "adwaita-qt6"},
                      StyleCase{"GtkTheme", "", "gtk3", "qt6-gtk-platformtheme"}),
    [](const ::testing::TestParamInfo<StyleCase>& param) { return std::string(param.param.name); });

} // namespace

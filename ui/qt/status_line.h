// A static text that the program rewrites with the outcome of its work. Assistive technology
// is told that it is the window's status (as a web page's status region is), and is told of
// each new text through the text's accessible name.
#pragma once

class QLabel;

// Call before the label is given its parent, so that assistive technology never sees it as
// an ordinary label.
void PresentAsStatusLine(QLabel* label);

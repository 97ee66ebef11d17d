// The program's entry: everything else starts from its application object.
#include "ui/win_app.h"

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}

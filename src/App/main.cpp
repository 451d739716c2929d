// Tavrik's entry point.

#include "App/TavrikMain.h"

int main(int argc, char** argv) {
    return runTavrik(argc, argv);
}

// Qorvane: homework, gold and exchange tracker for several characters.
#include "entry.h"

int main(int argc, char** argv) { return qorvane::runDesktopApplication(argc, argv); }

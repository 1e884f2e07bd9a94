// qx3: the module from scripts and build systems.
#include "boot/boot.h"
#include "cli/qx3_main.h"

int main(int argc, char** argv) { return qx3_main(argc, argv, boot::start_qx3); }

/*
 * Hands the program's entry point to the framework's AfxWinMain and returns its exit code.
 */
#include "platform/mfc.h"

int main() { return AfxWinMain(); }

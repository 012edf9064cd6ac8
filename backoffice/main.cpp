// kavenori-backoffice: the back office as a process. See --help.

#include "backoffice/command/command_line.h"

int main(int argc, char* argv[]) {
    return kavenori::backoffice::runBackOffice(argc, argv, {});
}

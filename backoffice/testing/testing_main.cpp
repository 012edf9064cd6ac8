// kavenori-backoffice-testing: the back office with its test hooks under /api/v1/test/,
// for the suites and benchmarks that start it as a process. Never shipped.

#include "backoffice/command/command_line.h"
#include "backoffice/testing/test_hook_routes.h"

int main(int argc, char* argv[]) {
    return kavenori::backoffice::runBackOffice(argc, argv, kavenori::backoffice::addTestHookRoutes);
}

#include "DriverSetup.h"
#include "HostSystem.h"

// driversetup takes no arguments and always ends with 0: it is run on its own, and what its
// installer runs gave is on stderr.
int main(int argc, char** argv)
{
    driversetup::HostSystem system(argc, argv);
    return driversetup::runDriverSetup(system, driversetup::HostSystem::programFolder());
}

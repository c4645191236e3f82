// TBMH, the device manager.
#include "ManagerMain.h"

int main(int argc, char** argv)
{
    return ManagerMain(argc, argv);
}

// Program entry: the engine's entry runs the game through its application shell.
#include "code/brantle/flow/ZefRunApp.h"
#include "engine/kernel/app/ZefProgramEntry.h"

int main(int argc, char** argv)
{
    ZefProgramMain(argc, argv, &ZefRunApp);
}

// A library that the test of scripts/wine-run.sh keeps out of its program's reach.
extern "C" __declspec(dllexport) int MissingLibraryValue()
{
    return 7;
}

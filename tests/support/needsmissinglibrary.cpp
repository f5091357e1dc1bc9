// A program that cannot start: the library it imports is not where Windows looks.
extern "C" __declspec(dllimport) int MissingLibraryValue();

int main()
{
    return MissingLibraryValue();
}

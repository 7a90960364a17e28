// Stands in for a Windows tool in the setup test's Wine prefix (icacls.exe, whose Wine version
// does nothing): appends the command line it was started with to C:\recorded-commands.txt, one a
// line in UTF-8, and ends with 0.
#include <windows.h>

#include <cstdio>

int main()
{
    const wchar_t *line = GetCommandLineW();
    char text[8192];
    const int length = WideCharToMultiByte(CP_UTF8, 0, line, -1, text, sizeof text, nullptr, nullptr);
    FILE *file = _wfopen(L"C:\\recorded-commands.txt", L"ab");
    if (!file || length <= 0)
        return 1;
    std::fprintf(file, "%s\n", text);
    return std::fclose(file) == 0 ? 0 : 1;
}

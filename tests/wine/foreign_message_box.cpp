// Another program's message box, for the command's program test under wine: shown
// after DELAY milliseconds, once FLAG has been written; closed with Cancel after
// three seconds unless someone answers it first. The exit status is the button
// that closed it (1 OK, 2 Cancel).
//   foreign_message_box.exe DELAY FLAG
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {
constexpr char kCaption[] = "Another program";

DWORD WINAPI CancelLater(void*) {
    Sleep(3000);
    if (HWND box = FindWindowA("#32770", kCaption)) PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 100;
    Sleep(DWORD(std::atoi(argv[1])));
    if (std::FILE* flag = std::fopen(argv[2], "wb")) std::fclose(flag);
    CloseHandle(CreateThread(nullptr, 0, CancelLater, nullptr, 0, nullptr));
    return MessageBoxA(nullptr, "a box of another program", kCaption, MB_OKCANCEL);
}

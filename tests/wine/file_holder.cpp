// Another program holding a file, for the wine tests of what the start filter does
// with a file it cannot have:
//
//   velmora-file-holder.exe PATH READY-EVENT RELEASE-EVENT TEST-PROCESS-ID
//
// opens PATH with no sharing at all, so that no other open succeeds, sets
// READY-EVENT and keeps the file until RELEASE-EVENT is set or the test's process
// has ended, so that it never outlives a test. Exit status 0 after a release, 2
// for bad arguments, 3 when PATH cannot be held, 4 when the test ended first.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    HANDLE test = OpenProcess(SYNCHRONIZE, FALSE, DWORD(std::strtoul(argv[4], nullptr, 10)));
    if (!ready || !release || !test) return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    SetEvent(ready);
    HANDLE either[] = {release, test};
    const bool released = WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
    CloseHandle(file);
    return released ? 0 : 4;
}

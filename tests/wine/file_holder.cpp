// Another program holding a file, for the wine tests of what the start filter does
// with a file it cannot have:
//
//   velmora-file-holder.exe PATH READY-EVENT RELEASE-EVENT
//
// opens PATH with no sharing at all, so that no other open succeeds, sets
// READY-EVENT and keeps the file until RELEASE-EVENT is set (or a minute has
// passed, so that it never outlives a test). Exit status 0 after a release, 2 for
// bad arguments, 3 when PATH cannot be held, 4 when no release came.
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!ready || !release) return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    SetEvent(ready);
    const bool released = WaitForSingleObject(release, 60000) == WAIT_OBJECT_0;
    CloseHandle(file);
    return released ? 0 : 4;
}

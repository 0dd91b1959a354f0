// velmora-screenshot: the start filter's settings window as the user sees it,
// captured to a 24-bit BMP for the documentation. It loads the real Velmora.auf
// beside the program into our host, starts it (which adds the file-select
// panel) and sets the demonstration's region, or the one --region gives, and
// slot 0. With --mask a star mask in slot 0 makes the panel's label and the
// bitmap check box show a file name. With --as-opened nothing is set: the
// window as a new user first sees it, every value as the filter's table has it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "pair/start_controls.h"
#include "testhost/emulator/host.h"
#include "testhost/emulator/settings_window.h"
#include "testhost/tools/bmp_image.h"
#include "testhost/tools/file_paths.h"
#include "testhost/tools/sample_pictures.h"

namespace {
using namespace start_controls;

// Hex escapes keep these bytes the same whatever encoding the compiler assumes for the source; the
// dot ends the second escape because it is no hex digit.
constexpr char kMaskFileName[] = "\x90\xAF.bmp";  // 星.bmp

struct ScreenshotOptions {
    std::string output;
    bool mask = false;
    bool asOpened = false;
    int32_t region[4] = {160, 90, 320, 180};  // X, Y, width, height: the demonstration's
};

// "X,Y,W,H", four numbers and nothing else; the host keeps each within its track.
bool ParseRegion(const char* text, int32_t* region) {
    int end = 0;
    return std::sscanf(text, "%d,%d,%d,%d%n", &region[0], &region[1], &region[2], &region[3], &end) == 4 &&
           text[end] == '\0';
}

bool ParseArguments(int argc, char** argv, ScreenshotOptions* options) {
    bool regionGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mask") == 0) {
            options->mask = true;
        } else if (std::strcmp(argv[i], "--as-opened") == 0) {
            options->asOpened = true;
        } else if (std::strcmp(argv[i], "--region") == 0 && i + 1 < argc) {
            if (!ParseRegion(argv[++i], options->region)) return false;
            regionGiven = true;
        } else if (argv[i][0] != '-' && options->output.empty()) {
            options->output = argv[i];
        } else {
            return false;
        }
    }
    // Setting nothing leaves no region or mask to set.
    if (options->asOpened && (options->mask || regionGiven)) return false;
    return !options->output.empty();
}

// Paints the window, frame and controls, before it is captured: what is posted to the thread
// first, then every part of it at once, in this call.
void PaintNow(HWND window) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The whole window, frame and caption included, through its own painting.
bool CaptureWindow(HWND window, RgbImage* image) {
    RECT outer{};
    if (!GetWindowRect(window, &outer)) return false;
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    if (width <= 0 || height <= 0) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, as RgbImage keeps it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // The pixels behind bits belong to the bitmap, so they must be copied out before it is
    // deleted.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool captured = false;
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        // The window's own device context starts at the corner of the frame, which matches the
        // outer rectangle measured above; a client one would leave out the caption.
        HDC windowDc = GetWindowDC(window);
        captured = BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != FALSE;
        ReleaseDC(window, windowDc);
        // GDI may batch its drawing, so it has to finish before the pixels are read straight from
        // memory.
        GdiFlush();
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memory, previous);
    }
    if (captured) {
        *image = RgbImage(width, height);
        // Bitmap rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes and
        // takes 304. The copy therefore goes row by row and leaves the padding behind.
        const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
        for (int row = 0; row < height; ++row)
            std::memcpy(&image->At(row, 0), static_cast<const uint8_t*>(bits) + size_t(row) * rowBytes,
                        size_t(width) * 3);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return captured;
}

std::string TemporaryFolder() {
    char base[MAX_PATH + 1] = {};
    GetTempPathA(sizeof base, base);
    // The process id keeps runs at the same time apart. The system's path already ends in a
    // backslash, so none is added.
    std::string folder = std::string(base) + "velmora-screenshot-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}
}  // namespace

int main(int argc, char** argv) {
    ScreenshotOptions options;
    if (!ParseArguments(argc, argv, &options)) {
        std::cerr << "usage: velmora-screenshot OUTPUT.bmp [--region X,Y,W,H] [--mask] | OUTPUT.bmp --as-opened\n";
        return 2;
    }
    const std::string library = ProgramFolder() + "\\Velmora.auf";
    std::string maskPath;
    if (options.mask) {
        maskPath = TemporaryFolder() + "\\" + kMaskFileName;
        std::string error;
        if (!WriteBmpFile(maskPath, MakeStarMask(160, 90), &error)) {
            std::cerr << "velmora-screenshot: " << error << "\n";
            return 1;
        }
    }

    int status = 0;
    {
        Host host;  // settings kept in memory: the user's own are never touched
        HostedFilter* start = host.LoadPlugin(library);
        if (!start) {
            std::cerr << "velmora-screenshot: cannot load " << library << "\n";
            return 1;
        }
        if (options.mask) {
            start->store->Save(SlotKey(kSlotNameKeyFormat, 0), kMaskFileName);
            start->store->Save(SlotKey(kSlotPathKeyFormat, 0), maskPath);
        }
        host.InitFilter(start);
        if (!options.asOpened) {
            for (int track : {kTrackX, kTrackY, kTrackWidth, kTrackHeight})
                host.SetTrack(start, track, options.region[track]);
            host.SetTrack(start, kTrackSlot, 0);
        }
        if (options.mask) host.SetCheck(start, kCheckBitmap, 1);

        HWND window = static_cast<HWND>(start->record.settingsWindow);
        SetWindowPos(window, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
        ShowSettingsWindow(start);
        PaintNow(window);
        RgbImage image;
        std::string error;
        if (!CaptureWindow(window, &image)) {
            std::cerr << "velmora-screenshot: the window could not be captured\n";
            status = 1;
        } else if (!WriteBmpFile(options.output, image, &error)) {
            std::cerr << "velmora-screenshot: " << error << "\n";
            status = 1;
        } else {
            std::cout << "wrote " << options.output << " (" << image.width << " x " << image.height << ")\n";
        }
        host.ExitAll();
    }
    if (!maskPath.empty()) {
        DeleteFileA(maskPath.c_str());
        RemoveDirectoryA(maskPath.substr(0, maskPath.find_last_of('\\')).c_str());
    }
    return status;
}
